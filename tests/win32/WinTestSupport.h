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

#include <atomic>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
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

// How long a test waits for any one condition before it reports what it did
// not see: on a loaded machine Wine's processes can be held back for many
// seconds at a time.
inline constexpr ULONGLONG kWaitLimit = 120000;

// A "never hang" guard fires only this long after its modal loop started:
// later than any condition wait can give up, so that it never cuts a chain
// of waits short.
inline constexpr UINT kHangGuard = 600000;

// An action waiting for its timer: the timer, and a serial number of its
// own, since the system reuses the numbers of timers that have ended.
struct Later {
    UINT_PTR timer = 0;
    unsigned long long serial = 0;
};

struct LaterAction {
    unsigned long long serial;
    std::function<void()> run;
};

inline std::map<UINT_PTR, LaterAction> &LaterActions() {
    static std::map<UINT_PTR, LaterAction> actions;
    return actions;
}

inline void CALLBACK RunLaterAction(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    const auto found = LaterActions().find(timer);
    if (found == LaterActions().end())
        return;
    const std::function<void()> run = std::move(found->second.run);
    LaterActions().erase(found);
    run();
}

// Runs `action` once, from the message loop that is running `delay`
// milliseconds from now: inside a modal loop, that is the modal loop.
inline Later CallLater(UINT delay, std::function<void()> action) {
    static unsigned long long serial = 0;
    const Later later{SetTimer(nullptr, 0, delay, RunLaterAction), ++serial};
    LaterActions()[later.timer] = {later.serial, std::move(action)};
    return later;
}

// Drops an action that has not run yet.
inline void CancelLater(const Later &later) {
    const auto found = LaterActions().find(later.timer);
    if (found == LaterActions().end() || found->second.serial != later.serial)
        return;
    KillTimer(nullptr, later.timer);
    LaterActions().erase(found);
}

// Drops every action that has not run yet: one test's timers must never
// act on the next test's windows.
inline void CancelAllLater() {
    for (const auto &[timer, action] : LaterActions())
        KillTimer(nullptr, timer);
    LaterActions().clear();
}

// Every test ends with no action of its own left waiting, whatever it did.
class LaterActionsCancelled : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &) override { CancelAllLater(); }
};
inline const bool kLaterActionsCancelledAfterEachTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LaterActionsCancelled);
    return true;
}();

// An action for a while only: dropped when this goes out of scope. A "never
// hang" guard of a modal loop lives as long as the step that runs the loop,
// so that it cannot end a later loop.
class ScopedLater {
public:
    ScopedLater(UINT delay, std::function<void()> action)
        : later_(CallLater(delay, std::move(action))) {}
    ~ScopedLater() { CancelLater(later_); }
    ScopedLater(const ScopedLater &) = delete;
    ScopedLater &operator=(const ScopedLater &) = delete;

private:
    Later later_;
};

// Polls from timers (so inside whatever loop is running) until `ready`
// holds, then acts; gives up after `limit` milliseconds and calls
// `onTimeout`, if given (which should end the modal loop so that the test
// can report what it did not see).
inline void WhenReady(std::function<bool()> ready, std::function<void()> action,
                      ULONGLONG limit = kWaitLimit, std::function<void()> onTimeout = {}) {
    const ULONGLONG end = GetTickCount64() + limit;
    struct Poll {
        static void Again(std::function<bool()> ready, std::function<void()> action,
                          std::function<void()> onTimeout, ULONGLONG end) {
            CallLater(20, [ready, action, onTimeout, end] {
                if (ready()) {
                    action();
                } else if (GetTickCount64() < end) {
                    Again(ready, action, onTimeout, end);
                } else {
                    std::fprintf(stderr, "a condition did not come within the limit\n");
                    if (onTimeout)
                        onTimeout();
                }
            });
        }
    };
    Poll::Again(std::move(ready), std::move(action), std::move(onTimeout), end);
}

// Polls from timers until `found` gives a window, then acts on it; gives up
// after `timeout` milliseconds (the modal loop then stays open until its
// guard ends it, and the test reports what it did not see). A dialog of
// another thread or process is never involved: everything runs on the
// test's one thread.
inline void WhenFound(std::function<HWND()> found, std::function<void(HWND)> action,
                      ULONGLONG timeout = kWaitLimit) {
    const auto window = std::make_shared<HWND>();
    WhenReady([found, window] { return (*window = found()) != nullptr; },
              [action, window] { action(*window); }, timeout);
}

// Steps run one after the other from timers, so inside any modal loop: each
// waits (polling every 20 ms, at most `limit` ms) until its condition holds,
// then acts. A condition that never holds stops the chain, records what was
// awaited in `failure` and calls `onFailure` (which should end the modal
// loop so that the test can report).
class Steps {
public:
    using Condition = std::function<bool()>;
    using Action = std::function<void()>;

    Steps() = default;
    Steps(const Steps &) = delete;
    Steps &operator=(const Steps &) = delete;
    // A chain that outlives its loop stops with it.
    ~Steps() { CancelLater(pending_); }

    Steps &wait(std::string what, Condition condition, Action action = {},
                ULONGLONG limit = kWaitLimit) {
        steps_.push_back({std::move(what), std::move(condition), std::move(action), limit});
        return *this;
    }
    Steps &then(Action action) {
        return wait(
            "", [] { return true; }, std::move(action));
    }

    void start(Action onFailure) {
        onFailure_ = std::move(onFailure);
        next();
    }

    bool done = false;
    std::string failure;

private:
    struct Step {
        std::string what;
        Condition condition;
        Action action;
        ULONGLONG limit;
    };

    void next() {
        if (steps_.empty()) {
            done = true;
            return;
        }
        end_ = GetTickCount64() + steps_.front().limit;
        poll();
    }
    void poll();

    std::deque<Step> steps_;
    Action onFailure_;
    ULONGLONG end_ = 0;
    Later pending_;
};

inline void Steps::poll() {
    pending_ = CallLater(20, [this] {
        Step &step = steps_.front();
        if (step.condition()) {
            Step taken = std::move(step);
            steps_.pop_front();
            if (taken.action)
                taken.action();
            next();
        } else if (GetTickCount64() < end_) {
            poll();
        } else {
            failure = "timed out waiting for: " + step.what;
            std::fprintf(stderr, "%s\n", failure.c_str());
            steps_.clear();
            if (onFailure_)
                onFailure_();
        }
    });
}

// Handles messages until `ready` holds or `limit` milliseconds have passed;
// tells whether it holds.
inline bool PumpUntil(const std::function<bool()> &ready, ULONGLONG limit = kWaitLimit) {
    const ULONGLONG end = GetTickCount64() + limit;
    for (;;) {
        Application::ProcessMessages();
        if (ready())
            return true;
        if (GetTickCount64() >= end)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, 0);
    }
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

// No key posted to this thread is left unhandled.
inline bool KeysHandled() {
    MSG msg{};
    return !PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE);
}

// lParam of a key's WM_KEYUP: repeat count 1, previous state down, released.
inline const LPARAM kKeyUp = static_cast<LPARAM>(0xC0000001u);

// A screenshot of the whole X screen once `shown` is drawn, for a person to
// look at. The screen is captured by the X session's own helper until it has
// settled (the window manager's frame included) and the picture appears
// under its name only when complete; meanwhile this thread handles nothing
// but keeps handing what the window draws to the X server, as Wine does
// whenever the thread waits.
inline void Screenshot(const std::string &name, HWND shown) {
#if defined(POCHERKON_SCREENSHOT_DIR) && defined(POCHERKON_XSESSION)
    const std::string unixPath = std::string(POCHERKON_SCREENSHOT_DIR) + "/" + name + ".png";
    const std::wstring file = L"Z:" + ToWide(unixPath);
    DeleteFileW(file.c_str());
    RedrawWindow(shown, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
    MsgWaitForMultipleObjectsEx(0, nullptr, 0, 0, 0);
    const std::string command = ". '" POCHERKON_XSESSION "' && xs_screenshot root '" + unixPath +
                                ".part' && mv '" + unixPath + ".part' '" + unixPath + "'";
    std::wstring shell = L"/bin/bash -c \"" + ToWide(command) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, shell.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return;
    // Wine runs a Unix program without a Windows process: no id, and the
    // handles given back are whatever was at hand (32-bit Wine once gave
    // the test's own standard output, whose closing lost all later output).
    if (process.dwProcessId) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    for (const ULONGLONG end = GetTickCount64() + kWaitLimit;
         GetTickCount64() < end && GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES;) {
        RedrawWindow(shown, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, 0, 0);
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
        // Nothing left waiting may act on the windows once they are gone.
        CancelAllLater();
        Form2 = nullptr;
        Form1 = nullptr;
        form2.reset();
        form1.reset();
        Pump();
    }
};

// Asks for a window's object as an accessibility client does: WM_GETOBJECT
// for its client area, sent from another thread (a client is another
// process), while this one handles it. Calls `answered` on the asking thread
// once the window has answered. True when it answered within the limit.
inline bool AskForObject(HWND window, const std::function<void()> &answered = {}) {
    std::atomic<bool> done{false}, ok{false};
    std::thread client([&] {
        DWORD_PTR result = 0;
        ok = SendMessageTimeoutW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT),
                                 SMTO_NORMAL, static_cast<UINT>(kWaitLimit), &result) != 0;
        if (ok && answered)
            answered();
        done = true;
    });
    PumpUntil([&] { return done.load(); }, 2 * kWaitLimit);
    client.join();
    return ok;
}

// Shows the report window modally through the dialog seam, calls `shown`
// once it is on the screen and closes it again. True when it showed within
// the limit.
inline bool ShowReportOnce(const std::function<void()> &shown = {}) {
    bool seen = false;
    const auto close = [] { Form2->ModalResult = IDCANCEL; };
    Dialogs::ScopedRunner runner([&](Dialogs::Request &request) -> INT_PTR {
        WhenReady([] { return IsWindowVisible(Form2->Handle) != FALSE; },
                  [&, close] {
                      seen = true;
                      if (shown)
                          shown();
                      close();
                  },
                  kWaitLimit, close);
        const ScopedLater guard(kHangGuard, close); // never hang
        return request.show();
    });
    Form2->ShowModal();
    return seen;
}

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
