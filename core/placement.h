#pragma once

#include "layout.h"

namespace pocherkon {

// Where windows go on the screen. All rectangles are in one coordinate
// space (the desktop's), in the units the front-end places windows in.

// The main window's first place: centred on the whole desktop (all screens
// together): half of what the desktop's width and height leave beside the
// window, each at least 0.
Point CentreOnDesktop(const Rect &desktop, Size outer);

// The main window's first place: centred on the desktop, then kept inside
// `area` (the free part of its screen) so that its title bar comes first
// when it cannot fit.
Point PlaceMainWindow(const Rect &desktop, const Rect &area, Size outer);

// The nearest place to `wanted` at which a window of `outer` size lies
// inside `area`: moved left and up just enough to fit. A window larger than
// the area sits at the area's top-left corner, so its title bar and the
// top-left of its contents stay in reach.
Point KeepInside(const Rect &area, Point wanted, Size outer);

// A window that would open on `from` (a monitor) is brought to `to` at the
// same offset from the monitor's top-left corner, then kept inside
// `toArea` (the part of that monitor free of panels). With `from` the same
// as `to` it only keeps the window inside the area.
Point MoveToMonitor(const Rect &from, const Rect &to, const Rect &toArea, Point wanted, Size outer);

// True when the point lies inside the rectangle.
bool Contains(const Rect &rect, Point point);

} // namespace pocherkon
