#pragma once

#include "layout.h"

#include <span>

namespace pocherkon {

// Where windows go on the screen. All rectangles are in one coordinate
// space (the desktop's), in the units the front-end places windows in.

// The main window's first place: centred on the whole desktop (all screens
// together): half of what the desktop's width and height leave beside the
// window, each at least 0.
Point CentreOnDesktop(const Rect &desktop, Size outer);

// One monitor (screen): the whole of it and its work area, the part free of
// panels and task bars.
struct Monitor {
    Rect bounds;
    Rect area;
};

// The whole desktop: the smallest rectangle round every monitor.
Rect DesktopOf(std::span<const Monitor> monitors);

// The monitor a window with the outer rectangle `window` is on, decided the
// same way on every system: the one whose work area it overlaps most; when
// it overlaps none, the one whose work area lies nearest. Of two equal
// candidates the upper one counts, then the left one, so that the order in
// which a system lists its monitors does not matter. None for no monitors.
const Monitor *MonitorOf(std::span<const Monitor> monitors, const Rect &window);

// The main window's first place: centred on the whole desktop, then kept
// inside the work area of the monitor that puts it on, so that its title
// bar comes first when it cannot fit.
Point PlaceMainWindow(std::span<const Monitor> monitors, Size outer);

// The report window's place when it is wanted at `wanted`: on the monitor
// of the main window (outer rectangle `mainWindow`), moved there at the same
// offset if it would open on another one, and kept inside the work area.
Point PlaceOnMainWindowsMonitor(std::span<const Monitor> monitors, const Rect &mainWindow,
                                Point wanted, Size outer);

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
