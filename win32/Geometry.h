#pragma once

#include "layout.h"

#include <windows.h>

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
