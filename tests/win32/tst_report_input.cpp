// The report window driven by real input: keys through the system's input
// queue, the menu clicked with the mouse, and the window manager asked to
// minimise and activate windows as a taskbar or Alt+Tab would.

#include "RealInput.h"
#include "WinTestSupport.h"

#include "Unit2.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace pocherkon;
using pocherkon::test::DialogScript;
using pocherkon::test::Forms;
using pocherkon::test::Steps;

namespace {

// The report window as the user sees it when it is in front: the active
// and foreground window, with the keyboard focus inside it.
bool ReportInFront() {
    HWND focus = GetFocus();
    return IsWindowVisible(Form2->Handle) && !IsIconic(Form1->Handle) &&
           GetForegroundWindow() == Form2->Handle && GetActiveWindow() == Form2->Handle && focus &&
           IsChild(Form2->Handle, focus);
}

// True when `upper` lies above `lower` in the order of top-level windows.
bool Above(HWND upper, HWND lower) {
    for (HWND window = GetWindow(upper, GW_HWNDNEXT); window;
         window = GetWindow(window, GW_HWNDNEXT))
        if (window == lower)
            return true;
    return false;
}

// What the windows look like, to the program and to the window manager, when
// a wait gives up.
void PrintWindowState() {
    GUITHREADINFO gui{sizeof gui, 0, {}, {}, {}, {}, {}, {}, {}};
    GetGUIThreadInfo(GetCurrentThreadId(), &gui);
    POINT cursor{};
    GetCursorPos(&cursor);
    std::fprintf(
        stderr,
        "main: iconic %d enabled %d visible %d; report: visible %d above %d; "
        "gui flags %lx capture %p menu owner %p cursor %ld,%ld; "
        "foreground %p (main %p, report %p); X active %lu (main %lu, "
        "report %lu)\n",
        IsIconic(Form1->Handle), IsWindowEnabled(Form1->Handle), IsWindowVisible(Form1->Handle),
        IsWindowVisible(Form2->Handle), Above(Form2->Handle, Form1->Handle), gui.flags,
        static_cast<void *>(gui.hwndCapture), static_cast<void *>(gui.hwndMenuOwner), cursor.x,
        cursor.y, static_cast<void *>(GetForegroundWindow()), static_cast<void *>(Form1->Handle),
        static_cast<void *>(Form2->Handle), test::XActiveWindow(), test::XWindowOf(Form1->Handle),
        test::XWindowOf(Form2->Handle));
}

bool FocusShown(HWND button) {
    return !(SendMessageW(button, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS);
}

void ShowSample() { Form2->SetReport({"первая строка", "", "вторая строка"}); }

class ReportInput : public ::testing::Test {
protected:
    void SetUp() override {
        Form1->Show();
        SetForegroundWindow(Form1->Handle);
        ShowSample();
    }

    // Opens the report the way a user does, by clicking "Диагноз" in the
    // menu bar, and runs `steps` inside its modal display. Returns once the
    // display has ended (by the steps, or after a failure).
    void RunReport(Steps &steps) {
        bool asked = false;
        script_.then([&](Dialogs::Request &request) -> INT_PTR {
            asked = true;
            steps.start([] {
                PrintWindowState();
                Form2->ModalResult = -1;
            });
            return request.show();
        });
        Steps open;
        // After a report closes, Wine gives the main window the foreground
        // without telling openbox, which may then call no window active for
        // minutes, and focus events still on their way could cancel the
        // menu the click opens. So the main window is first made active
        // to both, as Alt+Tab would, and clicked once they agree (and once
        // the click cannot make a double click with the last one).
        const auto agreed = [] {
            return GetForegroundWindow() == Form1->Handle &&
                   test::XActiveWindow() == test::XWindowOf(Form1->Handle);
        };
        open.then([&] {
            if (!agreed())
                test::XDoTool("windowactivate " + std::to_string(test::XWindowOf(Form1->Handle)));
        });
        open.wait(
            "the main window active to Wine and to openbox",
            [&] { return agreed() && test::ClickStandsAlone(); },
            [] { test::ClickAt(test::MenuBarItemCentre(Form1->Handle, 2)); });
        open.wait("the report asked for by the click", [&] { return asked; });
        open.start(PrintWindowState);
        // The click runs "Диагноз" from this loop; the report's own modal loop
        // returns here when it ends. Every step gives up on its own; this
        // limit is a guard only.
        const ULONGLONG end = GetTickCount64() + test::kHangGuard;
        while (!steps.done && steps.failure.empty() && open.failure.empty() &&
               GetTickCount64() < end) {
            MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
            Application::ProcessMessages();
        }
        ASSERT_TRUE(open.failure.empty()) << open.failure;
        // The modal loop may still be unwinding from the last step.
        const ULONGLONG unwind = GetTickCount64() + test::kWaitLimit;
        while (IsWindowVisible(Form2->Handle) && GetTickCount64() < unwind) {
            MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
            Application::ProcessMessages();
        }
    }

    Forms forms_;
    DialogScript script_;
};

} // namespace

// The report opens active with the focus in the text; Tab and Shift+Tab go
// round text, "Закрыть", "Сохранить" with the focus shown on the buttons;
// Escape and Enter in the text do nothing; Enter on a focused button
// presses it.
TEST_F(ReportInput, KeyboardGoesRoundTheWindow) {
    TForm2 &form = *Form2;
    struct Move {
        bool shift;
        HWND *to;
    };
    const std::vector<Move> moves = {
        {false, &form.Button1}, {false, &form.Button2}, {false, &form.Memo1.Handle},
        {true, &form.Button2},  {true, &form.Button1},  {true, &form.Memo1.Handle},
    };
    bool activeWhenShown = false, cuesShown = true, openAfterEscape = false, openAfterEnter = false,
         saveAsked = false;

    Steps steps;
    steps.wait("the report in front", ReportInFront,
               [&] { activeWhenShown = GetFocus() == form.Memo1.Handle; });
    for (const Move &move : moves) {
        steps.then([move] { test::PressKey(VK_TAB, move.shift); });
        steps.wait(
            "focus after Tab", [move] { return GetFocus() == *move.to; },
            [&, move] {
                if (*move.to != form.Memo1.Handle)
                    cuesShown = cuesShown && FocusShown(*move.to);
            });
    }
    // Escape and Enter in the text, then Tab: once the focus has moved, both
    // keys have been handled.
    steps.then([] {
        test::PressKey(VK_ESCAPE);
        test::PressKey(VK_RETURN);
        test::PressKey(VK_TAB);
    });
    steps.wait(
        "focus on Закрыть", [&] { return GetFocus() == form.Button1; },
        [&] {
            openAfterEscape = openAfterEnter =
                form.ModalResult == 0 && IsWindowVisible(form.Handle);
            test::PressKey(VK_TAB);
        });
    steps.wait(
        "focus on Сохранить", [&] { return GetFocus() == form.Button2; },
        [&] {
            script_.then([&](Dialogs::Request &request) -> INT_PTR {
                saveAsked = request.kind == Dialogs::Request::Kind::SaveDialog;
                return FALSE;
            });
            test::PressKey(VK_RETURN);
        });
    steps.wait(
        "the Save dialog", [&] { return saveAsked; }, [] { test::PressKey(VK_TAB, true); });
    steps.wait(
        "focus back on Закрыть", [&] { return GetFocus() == form.Button1; },
        [] { test::PressKey(VK_RETURN); });
    steps.wait("the report closed", [&] { return !IsWindowVisible(form.Handle); });
    RunReport(steps);

    EXPECT_TRUE(steps.done) << steps.failure;
    EXPECT_TRUE(activeWhenShown);
    EXPECT_TRUE(cuesShown);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(saveAsked);
    EXPECT_EQ(form.ModalResult, IDOK); // by "Закрыть", not by the time limit
    EXPECT_EQ(script_.unexpected, 0);
    EXPECT_TRUE(IsWindowEnabled(Form1->Handle));
}

// Minimising either window while the report is up minimises the program;
// activating the main window (as the taskbar or Alt+Tab does) brings both
// back with the report in front, taking keys; Alt+F4 then closes the
// report, and closing the main window ends the program with exit code 0.
TEST_F(ReportInput, MinimisedAndRestoredAsOne) {
    struct Case {
        const char *name;
        HWND TForm2::*minimised; // nullptr: the main window
    };
    const Case cases[] = {{"report", &TForm2::Handle}, {"main", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TForm2 &form = *Form2;
        bool reportAbove = false, mainBlocked = false;
        HWND nextFocus = nullptr;
        Steps steps;
        steps.wait("the report in front", ReportInFront, [&] {
            HWND minimised = c.minimised ? form.*c.minimised : Form1->Handle;
            test::XDoTool("windowminimize " + std::to_string(test::XWindowOf(minimised)));
        });
        steps.wait(
            "both minimised",
            [&] { return IsIconic(Form1->Handle) && !IsWindowVisible(form.Handle); },
            [] {
                test::XDoTool("windowactivate " + std::to_string(test::XWindowOf(Form1->Handle)));
            });
        // Restacking may reach Wine a moment after the activation.
        const auto inFrontAndAbove = [&] {
            return ReportInFront() && Above(form.Handle, Form1->Handle);
        };
        steps.wait("both back, the report in front", inFrontAndAbove, [&] {
            reportAbove = Above(form.Handle, Form1->Handle);
            mainBlocked = !IsWindowEnabled(Form1->Handle);
            // The report opens where its focus was left; Tab moves it on.
            nextFocus = GetNextDlgTabItem(form.Handle, GetFocus(), FALSE);
            test::PressKey(VK_TAB);
        });
        steps.wait(
            "the report taking keys", [&] { return GetFocus() == nextFocus; },
            [] { test::PressAltKey(VK_F4); });
        steps.wait("the report closed", [&] { return !IsWindowVisible(form.Handle); });
        RunReport(steps);
        EXPECT_TRUE(steps.done) << steps.failure;
        EXPECT_TRUE(reportAbove);
        EXPECT_TRUE(mainBlocked);
        EXPECT_EQ(form.ModalResult, IDCANCEL); // by Alt+F4
        EXPECT_TRUE(IsWindowEnabled(Form1->Handle));
        EXPECT_FALSE(IsIconic(Form1->Handle));
    }

    // Alt+F4 on the main window ends the message loop normally.
    Steps close;
    bool pressed = false;
    close.wait(
        "the main window active", [] { return GetForegroundWindow() == Form1->Handle; },
        [&] {
            pressed = true;
            test::PressAltKey(VK_F4);
        });
    close.start([] { PostQuitMessage(99); });
    const test::ScopedLater guard(test::kHangGuard, [] { PostQuitMessage(98); }); // never hang
    EXPECT_EQ(Application::Run(), 0);
    EXPECT_TRUE(pressed);
}
