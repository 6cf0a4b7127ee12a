// What a screen reader is told, through Active Accessibility (MSAA): the
// report text's name and the report window's role as the program annotates
// them, and the text of a message box as a static text the box's dialog
// holds. Wine implements only part of MSAA; what it cannot show is checked
// at the property services' door instead, and said in the output.

#include "WinTestSupport.h"

#include "Accessibility.h"
#include "captions.h"
#include "messages.h"

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace pocherkon;
using pocherkon::test::Forms;

namespace {

struct Seen {
    bool found = false;
    std::wstring name;
    LONG role = 0;
};

std::wstring RoleText(LONG role) {
    wchar_t text[64] = {};
    GetRoleTextW(static_cast<DWORD>(role), text, 64);
    return text;
}

// A window's client object as a screen reader asks for it.
Seen ReadClient(HWND window) {
    Seen seen;
    IAccessible *object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void **>(&object))) ||
        !object)
        return seen;
    seen.found = true;
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK && name) {
        seen.name = name;
        SysFreeString(name);
    }
    VARIANT role{};
    if (object->get_accRole(self, &role) == S_OK && role.vt == VT_I4)
        seen.role = role.lVal;
    object->Release();
    std::printf("  MSAA: %s, name \"%s\"\n", ToUtf8(RoleText(seen.role)).c_str(),
                ToUtf8(seen.name).c_str());
    return seen;
}

struct Made {
    Accessibility::Annotation annotation;
    bool taken = false;
};

} // namespace

// The report text carries its name and the report window the dialog role,
// handed to the system's property services when the window is made; read
// back as a screen reader reads them where the services keep them.
TEST(Accessibility, ReportWindowAnnotated) {
    std::vector<Made> made;
    const Accessibility::Annotator previous =
        Accessibility::SetAnnotator([&made](const Accessibility::Annotation &annotation) {
            const bool taken = Accessibility::AnnotateForSystem(annotation);
            made.push_back({annotation, taken});
            return taken;
        });
    Forms forms;
    Accessibility::SetAnnotator(previous);

    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].annotation.window, Form2->Memo1);
    EXPECT_EQ(made[0].annotation.name, L"Текст заключения");
    EXPECT_EQ(made[0].annotation.role, 0);
    EXPECT_EQ(made[1].annotation.window, Form2->Handle);
    EXPECT_TRUE(made[1].annotation.name.empty());
    EXPECT_EQ(made[1].annotation.role, ROLE_SYSTEM_DIALOG);

    std::printf("report text:\n");
    const Seen memo = ReadClient(Form2->Memo1);
    std::printf("report window:\n");
    const Seen window = ReadClient(Form2->Handle);
    ASSERT_TRUE(memo.found);
    ASSERT_TRUE(window.found);
    if (made[0].taken) {
        EXPECT_EQ(memo.name, L"Текст заключения");
    }
    if (made[1].taken) {
        EXPECT_EQ(window.role, ROLE_SYSTEM_DIALOG);
    }
    if (!made[0].taken || !made[1].taken)
        std::printf("the property services refused the annotations (%s), as Wine's do\n",
                    test::UnderWine() ? "Wine" : "Windows");
}

// The first step of the walkthrough as a screen reader finds it when the box
// opens: the dialog by its caption, the whole text as a static text, and
// the focus on OK.
TEST(Accessibility, BoxTextReadWhenItOpens) {
    Forms forms;
    Form1->Show();
    std::vector<std::pair<std::wstring, Seen>> children;
    Seen dialog;
    HWND focused = nullptr;
    test::WhenFound([] { return test::OwnedDialog(Form1->Handle); },
                    [&](HWND box) {
                        test::PumpUntil([box] { return GetFocus() != nullptr; });
                        focused = GetFocus();
                        std::printf("box:\n");
                        dialog = ReadClient(box);
                        for (HWND child = GetWindow(box, GW_CHILD); child;
                             child = GetWindow(child, GW_HWNDNEXT)) {
                            wchar_t name[16] = {};
                            GetClassNameW(child, name, 16);
                            std::printf("%s:\n", ToUtf8(name).c_str());
                            children.emplace_back(name, ReadClient(child));
                        }
                        SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
                    });
    const MessageText &step = WalkthroughSteps()[0];
    std::wstring text;
    for (std::string_view line : step.lines) {
        if (!text.empty())
            text += L"\r\n";
        text += ToWide(line);
    }
    Dialogs::ShowInformation(Form1->Handle, ToWide(step.caption), text);

    ASSERT_TRUE(dialog.found);
    EXPECT_EQ(dialog.name, ToWide(step.caption));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].first, L"Static");
    EXPECT_EQ(children[0].second.name, text);
    EXPECT_EQ(children[1].first, L"Button");
    EXPECT_EQ(children[1].second.name, L"OK");
    EXPECT_NE(focused, nullptr);
    // Wine's client objects say "client" for every class; Windows says what
    // the control is.
    if (!test::UnderWine()) {
        EXPECT_EQ(dialog.role, ROLE_SYSTEM_DIALOG);
        EXPECT_EQ(children[0].second.role, ROLE_SYSTEM_STATICTEXT);
        EXPECT_EQ(children[1].second.role, ROLE_SYSTEM_PUSHBUTTON);
    }
}
