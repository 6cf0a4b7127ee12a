#pragma once

#include "hook.h"
#include "layout.h"
#include "placement.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace pocherkon {

// The layout tables are in pixels at 96 dots per inch; windows scale them to
// the density of the monitor they are on.
inline constexpr UINT kDesignDpi = 96;

inline int Scale(int value, UINT dpi) {
    return MulDiv(value, static_cast<int>(dpi), static_cast<int>(kDesignDpi));
}

inline RECT ToRECT(const Rect &rect) {
    return {rect.left, rect.top, rect.left + rect.width, rect.top + rect.height};
}

inline Rect FromRECT(const RECT &rect) {
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

inline RECT ScaledRect(const Rect &rect, UINT dpi) {
    return {Scale(rect.left, dpi), Scale(rect.top, dpi), Scale(rect.left + rect.width, dpi),
            Scale(rect.top + rect.height, dpi)};
}

inline Size ScaledSize(Size size, UINT dpi) {
    return {Scale(size.width, dpi), Scale(size.height, dpi)};
}

// The monitors windows are placed on, each with its work area, in the
// system's pixels; a test installs an arrangement of its own through the
// hook.
using MonitorSource = std::function<std::vector<Monitor>()>;
std::vector<Monitor> Monitors();
using ScopedMonitors = Hook<MonitorSource>::Scoped;

// Sets a control's font and puts it at `rect` (its parent's client pixels),
// without repainting it yet.
inline void PlaceControl(HWND control, const RECT &rect, HFONT font) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowPos(control, nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A window's place relative to its parent's client area (or on the screen
// for a top-level window).
inline RECT PlaceOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    if (HWND parent = GetParent(window); parent && (GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT *>(&rect), 2);
    return rect;
}

} // namespace pocherkon
