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

#include <atomic>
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

// Records every annotation the window hands over and passes it on to the
// system's services, for as long as it lives.
class Recorder {
public:
    Recorder()
        : previous_(Accessibility::SetAnnotator([this](const Accessibility::Annotation &made) {
              const bool taken = Accessibility::AnnotateForSystem(made);
              list_.push_back({made, taken});
              ++count_;
              return taken;
          })) {}
    ~Recorder() { Accessibility::SetAnnotator(std::move(previous_)); }
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    const std::vector<Made> &list() const { return list_; }
    // Read on a client's thread too.
    std::size_t count() const { return count_; }

private:
    std::vector<Made> list_;
    std::atomic<std::size_t> count_{0};
    Accessibility::Annotator previous_;
};

// The report text's name and the report window's role, in that order.
void ExpectReportAnnotations(const std::vector<Made> &made) {
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].annotation.window, Form2->Memo1.Handle);
    EXPECT_EQ(made[0].annotation.name, L"Текст заключения");
    EXPECT_EQ(made[0].annotation.role, 0);
    EXPECT_EQ(made[1].annotation.window, Form2->Handle);
    EXPECT_TRUE(made[1].annotation.name.empty());
    EXPECT_EQ(made[1].annotation.role, ROLE_SYSTEM_DIALOG);
}

// How many annotations there were when the window answered a reader's
// request for its object.
std::size_t AnnotationsWhenAsked(HWND window, const Recorder &made) {
    std::size_t seen = 0;
    EXPECT_TRUE(test::AskForObject(window, [&] { seen = made.count(); }));
    return seen;
}

} // namespace

// The report text carries its name and the report window the dialog role,
// handed to the system's property services when a screen reader first asks
// for one of them; read back as a screen reader reads them where the
// services keep them.
TEST(Accessibility, ReportWindowAnnotated) {
    Recorder made;
    Forms forms;
    EXPECT_TRUE(made.list().empty());

    std::printf("report text:\n");
    const Seen memo = ReadClient(Form2->Memo1.Handle);
    std::printf("report window:\n");
    const Seen window = ReadClient(Form2->Handle);
    ExpectReportAnnotations(made.list());
    ASSERT_EQ(made.list().size(), 2u);
    ASSERT_TRUE(memo.found);
    ASSERT_TRUE(window.found);
    if (made.list()[0].taken) {
        EXPECT_EQ(memo.name, L"Текст заключения");
    }
    if (made.list()[1].taken) {
        EXPECT_EQ(window.role, ROLE_SYSTEM_DIALOG);
    }
    if (!made.list()[0].taken || !made.list()[1].taken)
        std::printf("the property services refused the annotations (%s), as Wine's do\n",
                    test::UnderWine() ? "Wine" : "Windows");
}

// The services cost start-up time, where the window is made hidden, so the
// annotations are handed over when first needed, and once: before the window
// first shows, or when a reader asks for the text's or the window's object,
// before it is answered.
TEST(Accessibility, AnnotatedWhenFirstNeeded) {
    struct Case {
        const char *name;
        // Brings the need about; gives how many annotations there were when
        // the window showed or answered.
        std::size_t (*need)(const Recorder &);
    };
    const Case cases[] = {
        {"a reader asks for the text",
         [](const Recorder &made) { return AnnotationsWhenAsked(Form2->Memo1.Handle, made); }},
        {"a reader asks for the window",
         [](const Recorder &made) { return AnnotationsWhenAsked(Form2->Handle, made); }},
        {"the window shows",
         [](const Recorder &made) {
             std::size_t seen = 0;
             EXPECT_TRUE(test::ShowReportOnce([&] { seen = made.count(); }));
             return seen;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Recorder made;
        Forms forms;
        Form1->Show();
        test::Pump();
        EXPECT_TRUE(made.list().empty());
        EXPECT_EQ(c.need(made), 2u);
        ExpectReportAnnotations(made.list());
        // Needed again: nothing more.
        c.need(made);
        EXPECT_EQ(made.list().size(), 2u);
    }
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
