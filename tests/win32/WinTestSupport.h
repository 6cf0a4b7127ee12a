#pragma once

// Shared by the window tests: the two windows made as start-up makes them,
// a script of answers for the modal seam, and timers that act inside a real
// modal loop.

#include "Application.h"
#include "Dialogs.h"
#include "Main.h"
#include "Text.h"
#include "Unit2.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pocherkon::test {

// Handles what is queued, for about the given time.
inline void Pump(DWORD milliseconds = 0) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    do {
        Application::ProcessMessages();
        if (milliseconds)
            Sleep(5);
    } while (GetTickCount64() < end);
}

inline std::map<UINT_PTR, std::function<void()>> &LaterActions() {
    static std::map<UINT_PTR, std::function<void()>> actions;
    return actions;
}

inline void CALLBACK RunLaterAction(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const auto found = LaterActions().find(timer);
    if (found == LaterActions().end())
        return;
    const std::function<void()> run = std::move(found->second);
    LaterActions().erase(found);
    run();
}

// Runs `action` once, from the message loop that is running `delay`
// milliseconds from now: inside a modal loop, that is the modal loop.
inline void CallLater(UINT delay, std::function<void()> action) {
    LaterActions()[SetTimer(nullptr, 0, delay, RunLaterAction)] = std::move(action);
}

// Polls from timers until `found` gives a window, then acts on it; gives up
// after `timeout` milliseconds (the modal loop then stays open and the test
// reports what it did not see). A dialog of another thread or process is
// never involved: everything runs on the test's one thread.
inline void WhenFound(std::function<HWND()> found, std::function<void(HWND)> action,
                      ULONGLONG timeout = 10000) {
    const ULONGLONG end = GetTickCount64() + timeout;
    struct Poll {
        static void Again(std::function<HWND()> found, std::function<void(HWND)> action,
                          ULONGLONG end) {
            CallLater(20, [found, action, end] {
                if (HWND window = found()) {
                    action(window);
                } else if (GetTickCount64() < end) {
                    Again(found, action, end);
                }
            });
        }
    };
    Poll::Again(std::move(found), std::move(action), end);
}

struct OwnedDialogSearch {
    HWND owner;
    HWND found = nullptr;
};

inline BOOL CALLBACK CheckOwnedDialog(HWND window, LPARAM data) {
    auto &search = *reinterpret_cast<OwnedDialogSearch *>(data);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (std::wstring(name) == L"#32770" && IsWindowVisible(window) &&
        GetWindow(window, GW_OWNER) == search.owner) {
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

// A visible dialog window ("#32770") owned by `owner`.
inline HWND OwnedDialog(HWND owner) {
    OwnedDialogSearch search{owner};
    EnumThreadWindows(GetCurrentThreadId(), CheckOwnedDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// lParam of a key's WM_KEYUP: repeat count 1, previous state down, released.
inline const LPARAM kKeyUp = static_cast<LPARAM>(0xC0000001u);

// A screenshot of the whole X screen once `shown` is drawn, for a person to
// look at. Wine starts the Unix program without waiting for it, so the file
// is awaited; nothing else runs meanwhile.
inline void Screenshot(const std::string &name, HWND shown) {
#ifdef POCHERKON_SCREENSHOT_DIR
    RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    // Waiting in the message wait (without handling anything) lets Wine put
    // what was drawn on the X screen; then the window manager's frame.
    for (int i = 0; i < 8; ++i) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 100, 0, 0);
        RedrawWindow(shown, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    const std::string unixPath = std::string(POCHERKON_SCREENSHOT_DIR) + "/" + name + ".png";
    const std::wstring file = L"Z:" + ToWide(unixPath);
    DeleteFileW(file.c_str());
    std::wstring command = L"/usr/bin/import -window root \"" + ToWide(unixPath) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    LONGLONG lastSize = -1;
    for (int i = 0; i < 200; ++i) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 100, 0, 0);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data))
            continue;
        const LONGLONG size = (LONGLONG(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (size > 0 && size == lastSize)
            return;
        lastSize = size;
    }
#else
    (void)name;
    (void)shown;
#endif
}

// True under Wine rather than Windows, for the few places where Wine's own
// dialogs behave differently.
inline bool UnderWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The two windows, made as start-up makes them, and dropped afterwards.
struct Forms {
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;

    Forms() {
        Application::Initialize(GetModuleHandleW(nullptr));
        form1 = std::make_unique<TForm1>();
        Form1 = form1.get();
        form2 = std::make_unique<TForm2>(form1->Handle);
        Form2 = form2.get();
    }
    ~Forms() {
        Form2 = nullptr;
        Form1 = nullptr;
        form2.reset();
        form1.reset();
        Pump();
    }
};

// What a message box request asked for.
struct BoxSeen {
    Dialogs::Request::Kind kind = Dialogs::Request::Kind::Window;
    HWND owner = nullptr;
    std::wstring caption;
    std::wstring text;
    UINT icon = 0;
};

inline BoxSeen Describe(const Dialogs::Request &request) {
    return {request.kind, request.owner, request.caption, request.text, request.icon};
}

// Answers the modal seam from a queue of steps, in order. A request with no
// step left is answered as cancelled and counted as unexpected.
class DialogScript {
public:
    using Step = std::function<INT_PTR(Dialogs::Request &)>;

    DialogScript()
        : runner_([this](Dialogs::Request &request) -> INT_PTR {
              if (steps_.empty()) {
                  ++unexpected;
                  return request.kind == Dialogs::Request::Kind::SaveDialog ? FALSE : IDCANCEL;
              }
              Step step = std::move(steps_.front());
              steps_.pop_front();
              return step(request);
          }) {}

    DialogScript &then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    // A message box: records it and presses OK.
    DialogScript &thenBox(BoxSeen *seen) {
        return then([seen](Dialogs::Request &request) -> INT_PTR {
            if (seen)
                *seen = Describe(request);
            return request.kind == Dialogs::Request::Kind::MessageBox ? IDOK : IDCANCEL;
        });
    }

    std::size_t pending() const { return steps_.size(); }
    int unexpected = 0;

private:
    std::deque<Step> steps_;
    Dialogs::ScopedRunner runner_;
};

} // namespace pocherkon::test
