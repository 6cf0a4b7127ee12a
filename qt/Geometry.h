#pragma once

#include "layout.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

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

// The frame a window manager has put round a window (title bar and
// borders); none while it is not known, before the window is first framed.
QMargins FrameMargins(const QWidget &window);

// Moves a window so that the outer top-left corner of its frame, as given,
// lands at `outer`.
void MoveOuter(QWidget &window, QPoint outer, const QMargins &frame);

// A window manager puts its frame round a window only after Qt has asked
// for it to be shown. Calls `then` once the window's frame is known (at
// once when it is already); a window that never gets one never calls it.
void WhenFramed(QWidget &window, std::function<void()> then);

} // namespace pocherkon
