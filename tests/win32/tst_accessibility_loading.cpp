// The COM libraries behind the accessibility property services are not
// loaded at start-up (they cost a good part of it, and under Wine a service
// process besides), only once the report window first shows or a screen
// reader first asks for one of its objects. A library once loaded stays, so
// each case runs in a process of its own (the program's start-up, then the
// need), and this program links none of them itself.

#include "WinTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace pocherkon;
using pocherkon::test::Forms;

namespace {

constexpr const wchar_t *kLibraries[] = {L"ole32.dll", L"oleaut32.dll", L"oleacc.dll"};

// Those of the libraries loaded in this process, by name, less those in
// `besides`.
std::string Loaded(const std::string &besides = {}) {
    std::string names;
    for (const wchar_t *library : kLibraries) {
        const std::string name = ToUtf8(library);
        if (!GetModuleHandleW(library) || besides.find(name) != std::string::npos)
            continue;
        if (!names.empty())
            names += ' ';
        names += name;
    }
    return names;
}

LRESULT CALLBACK BareWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// What the system loads for any window of a thread, shown and with its
// messages handled: Wine's input-method support loads ole32 there, Windows
// does not.
std::string LoadedForAnyWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = BareWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"BareWindow";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"BareWindow", L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    test::PumpUntil([window] { return IsWindowVisible(window) != FALSE; });
    test::Pump();
    const std::string loaded = Loaded();
    DestroyWindow(window);
    test::Pump();
    return loaded;
}

struct Case {
    const char *name;
    bool (*need)(); // true when the need came about
};

// Start-up as the program makes it, with the main window shown and its
// messages handled; then the need. Ends the process: status 0 when start-up
// loaded none of the libraries beyond what any window brings in, and all
// of them are loaded after the need; 1 otherwise, with what was loaded when
// on standard error.
[[noreturn]] void StartThenNeed(const Case &c) {
    const std::string system = LoadedForAnyWindow();
    std::string atStart, after;
    bool needed = false;
    {
        Forms forms;
        Form1->Show();
        test::PumpUntil([] { return IsWindowVisible(Form1->Handle) != FALSE; });
        test::Pump();
        atStart = Loaded(system);
        needed = c.need();
        after = Loaded();
    }
    std::fprintf(stderr,
                 "%s: for any window [%s]; at start-up besides [%s]; after the need [%s]%s\n",
                 c.name, system.c_str(), atStart.c_str(), after.c_str(),
                 needed ? "" : " (the need never came about)");
    std::exit(needed && atStart.empty() && after == "ole32.dll oleaut32.dll oleacc.dll" ? 0 : 1);
}

} // namespace

TEST(AccessibilityLoading, NotAtStartUpButWhenFirstNeeded) {
    const Case cases[] = {
        {"a reader asks for the report text",
         [] { return test::AskForObject(Form2->Memo1.Handle); }},
        {"a reader asks for the report window", [] { return test::AskForObject(Form2->Handle); }},
        {"the report window shows", [] { return test::ShowReportOnce(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(StartThenNeed(c), ::testing::ExitedWithCode(0), "");
    }
}
