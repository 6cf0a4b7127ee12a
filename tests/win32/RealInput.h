#pragma once

// Real input for the window tests: keys through SendInput (the system's
// input queue, as a keyboard would), window-manager actions through xdotool
// on the test's X server.

#include "WinTestSupport.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace pocherkon::test {

// Presses and releases a key, with Shift held when asked.
inline void PressKey(WORD key, bool shift = false) {
    INPUT inputs[4] = {};
    int count = 0;
    const auto add = [&](WORD code, bool up) {
        INPUT &input = inputs[count++];
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = code;
        input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    };
    if (shift)
        add(VK_SHIFT, false);
    add(key, false);
    add(key, true);
    if (shift)
        add(VK_SHIFT, true);
    SendInput(static_cast<UINT>(count), inputs, sizeof(INPUT));
}

// When the last click was made: a second click on the same spot within the
// double-click time is a double click, which a menu bar does not take for
// a click.
inline ULONGLONG &LastClick() {
    static ULONGLONG at = 0;
    return at;
}

// Whether a click now would be taken as a click of its own.
inline bool ClickStandsAlone() { return GetTickCount64() - LastClick() > GetDoubleClickTime(); }

// Clicks the left mouse button at a point of the screen.
inline void ClickAt(POINT point) {
    LastClick() = GetTickCount64();
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT inputs[3] = {};
    for (INPUT &input : inputs) {
        input.type = INPUT_MOUSE;
        input.mi.dx = MulDiv(point.x, 65535, width - 1);
        input.mi.dy = MulDiv(point.y, 65535, height - 1);
    }
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, inputs, sizeof(INPUT));
}

// The middle of an item of a window's menu bar, on the screen.
inline POINT MenuBarItemCentre(HWND window, UINT position) {
    RECT rect{};
    GetMenuItemRect(window, GetMenu(window), position, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// Presses and releases a key with a modifier held (Ctrl+C, Alt+F4).
inline void PressWithModifier(WORD modifier, WORD key) {
    INPUT inputs[4] = {};
    const WORD codes[4] = {modifier, key, key, modifier};
    for (int i = 0; i < 4; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = codes[i];
        inputs[i].ki.wScan = static_cast<WORD>(MapVirtualKeyW(codes[i], MAPVK_VK_TO_VSC));
        inputs[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, inputs, sizeof(INPUT));
}

inline void PressControlKey(WORD key) { PressWithModifier(VK_CONTROL, key); }
inline void PressAltKey(WORD key) { PressWithModifier(VK_MENU, key); }

// The X window Wine shows a top-level window in, as xdotool names it.
inline unsigned long XWindowOf(HWND window) {
    return static_cast<unsigned long>(
        reinterpret_cast<ULONG_PTR>(GetPropW(window, L"__wine_x11_whole_window")));
}

// Starts a Unix command line through /bin/sh on the test's X server. Wine
// does not wait for Unix programs; callers poll for the effect.
inline bool StartUnix(const std::string &commandLine) {
    std::wstring command = L"/bin/sh -c \"" + ToWide(commandLine) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// xdotool with the given arguments, e.g. "windowminimize 1234".
inline bool XDoTool(const std::string &arguments) { return StartUnix("xdotool " + arguments); }

// The output of a Unix command line, awaited (at most `limit` ms) without
// handling messages: the command talks to the X server, not to this thread.
inline std::string UnixOutput(const std::string &commandLine, ULONGLONG limit = kWaitLimit) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    static int serial = 0;
    const std::wstring name = std::wstring(folder) + L"pocherkon-x-" +
                              std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++serial);
    char unixName[MAX_PATH * 3] = {};
    // Wine's path of the file, as the shell sees it.
    using ToUnix = char *(CDECL *)(const wchar_t *);
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return {};
    char *converted = toUnix(name.c_str());
    if (!converted)
        return {};
    lstrcpynA(unixName, converted, sizeof unixName);
    HeapFree(GetProcessHeap(), 0, converted);
    const std::string file = unixName;
    if (!StartUnix(commandLine + " > '" + file + ".part' 2>/dev/null; mv '" + file + ".part' '" +
                   file + "'"))
        return {};
    const ULONGLONG end = GetTickCount64() + limit;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, 0, 0);
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            continue;
        std::string text(4096, '\0');
        DWORD read = 0;
        ReadFile(handle, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
        CloseHandle(handle);
        DeleteFileW(name.c_str());
        text.resize(read);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }
    return {};
}

// The X window the window manager calls active, as a number.
inline unsigned long XActiveWindow() {
    const std::string text = UnixOutput("xdotool getactivewindow");
    return std::strtoul(text.c_str(), nullptr, 10);
}

} // namespace pocherkon::test
