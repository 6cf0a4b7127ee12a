// The boundary between the system and the program: an exception thrown in a
// procedure the system calls never reaches the system's code; it ends as the
// application's default error report, owned by the procedure's top-level
// window, and the system gets the procedure's zero answer.

#include "Boundary.h"
#include "Dialogs.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pocherkon {
namespace {

constexpr UINT kThrow = WM_APP + 1;

// Each procedure answers 1 to every message but kThrow, at which it throws.
LRESULT ThrowingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kThrow)
        throw std::runtime_error("отказ в оконной процедуре");
    if (message == WM_APP)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT ThrowingSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                         DWORD_PTR) {
    if (message == kThrow)
        throw std::runtime_error("отказ в подклассе");
    if (message == WM_APP)
        return 1;
    return DefSubclassProc(window, message, wParam, lParam);
}

BOOL ThrowingEnum(HWND, LPARAM visits) {
    if (++*reinterpret_cast<int *>(visits) == 1)
        throw std::runtime_error("отказ при переборе окон");
    return TRUE;
}

constexpr wchar_t kClassName[] = L"PocherkonBoundaryTest";

HWND MakeWindow(HWND owner = nullptr) {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = SystemCallback<&ThrowingWindowProc>;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        return RegisterClassExW(&windowClass) != 0;
    }();
    EXPECT_TRUE(registered);
    return CreateWindowExW(0, kClassName, L"граница", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, owner,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

struct Box {
    HWND owner;
    std::wstring caption, text;
    UINT icon;
};

// The error boxes shown while it lives, answered at once.
class Boxes {
public:
    Boxes()
        : runner_([this](Dialogs::Request &request) -> INT_PTR {
              if (request.kind == Dialogs::Request::Kind::MessageBox)
                  seen.push_back({request.owner, request.caption, request.text, request.icon});
              return IDOK;
          }) {}
    std::vector<Box> seen;

private:
    Dialogs::ScopedRunner runner_;
};

struct Case {
    const char *name;
    // Sets up, makes the system call the throwing procedure, and returns
    // what the system passed back, and the window whose report it is.
    std::function<std::pair<LRESULT, HWND>(HWND top)> run;
    LRESULT answer; // what the system passes back after the exception
    const wchar_t *text;
};

TEST(Boundary, NoExceptionReachesTheSystem) {
    const Case cases[] = {
        {"window procedure",
         [](HWND top) {
             return std::pair{SendMessageW(top, kThrow, 0, 0), top};
         },
         0, L"отказ в оконной процедуре."},
        {"subclass procedure of a child control",
         [](HWND top) {
             HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                          top, nullptr, GetModuleHandleW(nullptr), nullptr);
             SetWindowSubclass(child, SystemCallback<&ThrowingSubclass>, 1, 0);
             return std::pair{SendMessageW(child, kThrow, 0, 0), top};
         },
         0, L"отказ в подклассе."},
        {"enumeration callback",
         [](HWND) {
             int visits = 0;
             const BOOL completed = EnumThreadWindows(
                 GetCurrentThreadId(), SystemCallback<&ThrowingEnum>, LPARAM(&visits));
             // Stopped at the first window: the boundary answers FALSE.
             EXPECT_EQ(visits, 1);
             return std::pair{LRESULT(completed), HWND(nullptr)};
         },
         FALSE, L"отказ при переборе окон."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HWND top = MakeWindow();
        ASSERT_NE(top, nullptr);
        // Before the exception the procedure works as it should.
        EXPECT_EQ(SendMessageW(top, WM_APP, 0, 0), 1);
        Boxes boxes;
        const auto [answer, owner] = c.run(top);
        EXPECT_EQ(answer, c.answer);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, c.text);
        EXPECT_EQ(boxes.seen[0].icon, UINT(MB_ICONERROR));
        EXPECT_EQ(boxes.seen[0].owner, owner);
        // And after it, the window goes on working.
        EXPECT_EQ(SendMessageW(top, WM_APP, 0, 0), 1);
        DestroyWindow(top);
    }
}

} // namespace
} // namespace pocherkon
