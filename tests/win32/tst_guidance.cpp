// The information boxes of the menu and the error box: through the seam,
// and as the real boxes a user sees.

#include "RealInput.h"
#include "WinTestSupport.h"

#include "messages.h"

using namespace pocherkon;
using pocherkon::test::BoxSeen;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;

namespace {

template <typename Lines> std::wstring Joined(const Lines &lines) {
    std::wstring text;
    bool first = true;
    for (const auto &line : lines) {
        if (!first)
            text += L"\r\n";
        first = false;
        text += ToWide(line);
    }
    return text;
}

std::wstring AboutText() { return Joined(AboutMessage().lines); }

void Menu(const TMenuItem &item) {
    SendMessageW(Form1->Handle, WM_COMMAND, MAKEWPARAM(item.Command, 0), 0);
}

// What a real box showed.
struct RealBox {
    std::wstring caption;
    std::wstring text;
    std::wstring textClass;
    LONG textStyle = 0;
    bool icon = false;
    int buttons = 0;
    bool ownerDisabled = false;
    int width = 0;
    int captionNeeds = 0;
};

// The least a title bar needs for a caption: its text in the caption font,
// the close button and the window icon, and the frame.
int CaptionNeeds(HWND box, const std::wstring &caption) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), int(caption.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    DeleteObject(font);
    return size.cx + metrics.iCaptionWidth + GetSystemMetrics(SM_CXSMICON) +
           2 * GetSystemMetrics(SM_CXFIXEDFRAME);
}

// Finds the box the main window owns once the window manager has given it
// its size: on a busy machine a just-mapped box can still be a few pixels
// wide. One that stays narrower than its caption is returned after a while
// all the same, and fails the caption check.
std::function<HWND()> SizedBox() {
    struct Seen {
        HWND box = nullptr;
        ULONGLONG at = 0;
    };
    return [seen = Seen{}]() mutable -> HWND {
        HWND box = test::OwnedDialog(Form1->Handle);
        if (box != seen.box)
            seen = {box, GetTickCount64()};
        if (!box)
            return nullptr;
        RECT rect{};
        GetWindowRect(box, &rect);
        const bool wideEnough = rect.right - rect.left >= CaptionNeeds(box, WindowText(box));
        return wideEnough || GetTickCount64() - seen.at > 10000 ? box : nullptr;
    };
}

RealBox Read(HWND box) {
    RealBox seen;
    seen.caption = WindowText(box);
    HWND text = GetDlgItem(box, Dialogs::kMessageTextId);
    seen.text = WindowText(text);
    wchar_t textClass[16] = {};
    GetClassNameW(text, textClass, 16);
    seen.textClass = textClass;
    seen.textStyle = GetWindowLongW(text, GWL_STYLE);
    seen.icon = GetDlgItem(box, Dialogs::kMessageIconId) != nullptr;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = {};
        GetClassNameW(child, name, 16);
        seen.buttons += std::wstring(name) == L"Button";
    }
    seen.ownerDisabled = !IsWindowEnabled(GetWindow(box, GW_OWNER));
    RECT rect{};
    GetWindowRect(box, &rect);
    seen.width = rect.right - rect.left;
    seen.captionNeeds = CaptionNeeds(box, seen.caption);
    return seen;
}

// The text of a box as screen readers take it: a static control, no tab
// stop, shown as given (no '&' taken for a mnemonic).
void ExpectStaticText(const RealBox &box) {
    EXPECT_EQ(box.textClass, L"Static") << ToUtf8(box.caption);
    EXPECT_EQ(box.textStyle & SS_TYPEMASK, SS_LEFT) << ToUtf8(box.caption);
    EXPECT_TRUE(box.textStyle & SS_NOPREFIX) << ToUtf8(box.caption);
    EXPECT_FALSE(box.textStyle & WS_TABSTOP) << ToUtf8(box.caption);
}

std::wstring Clipboard(HWND owner) {
    std::wstring text;
    if (OpenClipboard(owner)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t *>(GlobalLock(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    return text;
}

void EmptyTheClipboard(HWND owner) {
    if (OpenClipboard(owner)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

} // namespace

TEST(Guidance, BoxesThroughTheSeam) {
    Forms forms;
    DialogScript script;
    std::vector<BoxSeen> seen(14);
    for (BoxSeen &box : seen)
        script.thenBox(&box);
    Menu(Form1->N5);
    Menu(Form1->N8);
    Menu(Form1->N4);
    Menu(Form1->N3);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.unexpected, 0);

    std::vector<std::pair<std::wstring, std::wstring>> expected;
    for (const MessageText &step : WalkthroughSteps())
        expected.emplace_back(ToWide(step.caption), Joined(step.lines));
    expected.emplace_back(ToWide(NeededMessage().caption), Joined(NeededMessage().lines));
    expected.emplace_back(ToWide(SourceMessage().caption), Joined(SourceMessage().lines));
    expected.emplace_back(L"О программе", AboutText());
    ASSERT_EQ(expected.size(), seen.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].kind, Dialogs::Request::Kind::MessageBox);
        EXPECT_EQ(seen[i].caption, expected[i].first);
        EXPECT_EQ(seen[i].text, expected[i].second) << ToUtf8(expected[i].first);
        EXPECT_EQ(seen[i].icon, 0u);
        EXPECT_EQ(seen[i].owner, Form1->Handle);
    }
    // Spot checks against the texts as written: CR LF between lines,
    // leading spaces kept.
    EXPECT_EQ(seen[10].text, L"GO !!!\r\n  GO !!!\r\n      GO !!!");
    EXPECT_EQ(seen[5].caption, L"ШАГ 5,5");
    EXPECT_EQ(seen[11].text.substr(0, 42), L"Для успешного исследования понадобиться:\r\n");
}

// The eleven real boxes, dismissed by OK, Escape and the close box in turn:
// each one brings the next, and all eleven are shown.
TEST(Guidance, RealWalkthroughBoxes) {
    Forms forms;
    Form1->Show();
    SetForegroundWindow(Form1->Handle);
    test::PumpUntil([] { return GetActiveWindow() == Form1->Handle; });
    std::vector<RealBox> seen;
    std::function<void()> next = [&] {
        test::WhenFound(SizedBox(), [&](HWND box) {
            seen.push_back(Read(box));
            if (seen.size() == 1)
                test::Screenshot("walkthrough-first-box", box);
            switch (seen.size() % 3) {
            case 0:
                SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
                break;
            case 1:
                PostMessageW(GetDlgItem(box, IDOK), WM_KEYDOWN, VK_ESCAPE, 1);
                break;
            default:
                PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            }
            if (seen.size() < WalkthroughSteps().size())
                next();
        });
    };
    next();
    Menu(Form1->N5);
    ASSERT_EQ(seen.size(), WalkthroughSteps().size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const MessageText &step = WalkthroughSteps()[i];
        EXPECT_EQ(seen[i].caption, ToWide(step.caption));
        EXPECT_EQ(seen[i].text, Joined(step.lines));
        ExpectStaticText(seen[i]);
        EXPECT_FALSE(seen[i].icon);
        EXPECT_EQ(seen[i].buttons, 1);
        EXPECT_TRUE(seen[i].ownerDisabled);
        EXPECT_GE(seen[i].width, seen[i].captionNeeds) << ToUtf8(seen[i].caption);
    }
    // Afterwards the main window takes input and is active again.
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle));
    EXPECT_EQ(GetActiveWindow(), Form1->Handle);
}

// The other real boxes: their captions fit, Ctrl+C copies a box as the
// system's boxes copy theirs, the error box carries the error icon.
TEST(Guidance, RealInformationAndErrorBoxes) {
    Forms forms;
    Form1->Show();
    SetForegroundWindow(Form1->Handle);
    test::PumpUntil([] { return GetActiveWindow() == Form1->Handle; });
    std::vector<RealBox> seen;
    std::wstring copied;
    const auto dismissNext = [&](const char *screenshot) {
        test::WhenFound(SizedBox(), [&, screenshot](HWND box) {
            seen.push_back(Read(box));
            if (screenshot)
                test::Screenshot(screenshot, box);
            EmptyTheClipboard(box);
            copied.clear();
            SetForegroundWindow(box);
            test::PumpUntil([box] { return GetFocus() == GetDlgItem(box, IDOK); });
            test::PressControlKey('C');
            const auto dismiss = [box] { SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0); };
            test::WhenReady(
                [&copied, box] {
                    copied = Clipboard(box);
                    return !copied.empty() && test::KeysHandled();
                },
                dismiss, test::kWaitLimit, dismiss);
        });
    };
    const std::wstring rule = L"---------------------------\r\n";
    dismissNext("about-box");
    Menu(Form1->N3);
    EXPECT_EQ(copied, rule + L"О программе\r\n" + rule + AboutText() + L"\r\n" + rule +
                          L"OK   \r\n" + rule);
    dismissNext(nullptr);
    Menu(Form1->N8);
    EXPECT_EQ(copied, rule + L"ИНГРИДИЕНТЫ УСПЕШНОГО ИССЛЕДОВАНИЯ\r\n" + rule +
                          Joined(NeededMessage().lines) + L"\r\n" + rule + L"OK   \r\n" + rule);
    dismissNext("error-box");
    Dialogs::ShowError(Form1->Handle, "Stream write error");
    EXPECT_EQ(copied, rule + L"Почеркон\r\n" + rule + L"Stream write error.\r\n" + rule +
                          L"OK   \r\n" + rule);
    ASSERT_EQ(seen.size(), 3u);

    EXPECT_EQ(seen[0].caption, L"О программе");
    EXPECT_EQ(seen[0].text, AboutText());
    EXPECT_EQ(seen[1].caption, L"ИНГРИДИЕНТЫ УСПЕШНОГО ИССЛЕДОВАНИЯ");
    EXPECT_EQ(seen[2].caption, L"Почеркон");
    EXPECT_EQ(seen[2].text, L"Stream write error.");
    EXPECT_TRUE(seen[2].icon);
    for (const RealBox &box : seen) {
        ExpectStaticText(box);
        EXPECT_EQ(box.buttons, 1);
        EXPECT_TRUE(box.ownerDisabled);
        EXPECT_GE(box.width, box.captionNeeds) << ToUtf8(box.caption);
    }
    EXPECT_FALSE(seen[0].icon);
}
