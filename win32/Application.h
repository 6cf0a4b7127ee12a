#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <span>
#include <string>

namespace pocherkon::Application {

// The application object: the module, the title, window classes, the
// message loop, and the screen-density and font services both windows use.

// Once, before any window is made: common controls and window classes.
void Initialize(HINSTANCE instance);
HINSTANCE Instance();

// "Почеркон": the main window's caption and the caption of error boxes.
const std::wstring &Title();

// The message loop: runs until WM_QUIT and returns its exit code.
int Run();
// One message through the keyboard handling of its window, then dispatched.
void HandleMessage(MSG &msg);
// The default error report of an exception that reached the application.
void ReportException(HWND owner, const std::exception &error) noexcept;
// Handles what is queued now and returns.
void ProcessMessages();

// A top-level window's own keyboard handling (dialog navigation and the keys
// it refuses), asked before a message for it or its controls is dispatched.
// True when the filter consumed the message.
using MessageFilter = std::function<bool(MSG &)>;
void SetMessageFilter(HWND window, MessageFilter filter);
void RemoveMessageFilter(HWND window);

// Screen density. Windows of a per-monitor aware process have their
// monitor's; without the newer API, the screen's.
UINT DpiOf(HWND window);
UINT SystemDpi();
int MetricForDpi(int index, UINT dpi);
NONCLIENTMETRICSW NonClientMetricsForDpi(UINT dpi);
// Outer rectangle of a window whose client area is `client`.
RECT OuterForClient(RECT client, DWORD style, DWORD exStyle, bool menu, UINT dpi);

// The font of both windows and all their controls, `height` pixels high
// (FormFontHeight unless a window needs it smaller to fit its captions):
// "MS Sans Serif" where it is installed at that height with the Cyrillic
// letters (11 pixels at 96 dots per inch), else a scalable sans-serif face,
// else the platform's dialog font. Made once per height.
HFONT FormFont(UINT dpi, int height = 0);
int FormFontHeight(UINT dpi);
// The family in use at 96 dots per inch, and those tried, best first.
std::wstring FormFontFace();
std::span<const wchar_t *const> FormFontFamilies();

// The system's message box font at a density.
HFONT MessageFont(UINT dpi);

// A system library loaded at run time, by its full path in the system
// folder (and its own dependencies from there too).
HMODULE LoadSystemLibrary(const wchar_t *name);

// The application's icon at the given size (the system's default
// application icon where the module carries none).
HICON ApplicationIcon(int size);

} // namespace pocherkon::Application
