#pragma once

#include "hook.h"
#include "layout.h"
#include "placement.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace pocherkon {

// The core's geometry in Qt's types.
inline QRect ToQRect(const Rect &rect) { return {rect.left, rect.top, rect.width, rect.height}; }
inline QPoint ToQPoint(Point point) { return {point.x, point.y}; }
inline QSize ToQSize(Size size) { return {size.width, size.height}; }
inline Rect FromQRect(const QRect &rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}
inline Point FromQPoint(const QPoint &point) { return {point.x(), point.y()}; }
inline Size FromQSize(const QSize &size) { return {size.width(), size.height()}; }

// The screens windows are placed on, each with its free area (without
// panels), from the window system; a test installs an arrangement of its
// own through the hook.
using MonitorSource = std::function<std::vector<Monitor>()>;
std::vector<Monitor> Monitors();
using ScopedMonitors = Hook<MonitorSource>::Scoped;

// The frame a window manager has put round a window (title bar and
// borders); none while it is not known, before the window is first framed.
QMargins FrameMargins(const QWidget &window);

// Puts the outer top-left corner of a window's frame at `outer`, the frame
// being `frame`. While no frame is known (none given), the window system is
// told that the position includes the frame, so the window manager puts
// the frame there, whatever its size.
void MoveFrameTo(QWidget &window, QPoint outer, const QMargins &frame);

// Places a window that is about to be shown. `place` gives the outer
// top-left corner for a window in the given frame: it is asked now, with
// `guess` for a frame not known yet, and once more when the window manager
// has framed the window, should that frame differ from the guess.
void PlaceFramed(QWidget &window, const QMargins &guess,
                 std::function<QPoint(const QMargins &)> place);

} // namespace pocherkon
