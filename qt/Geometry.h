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
// lands at `outer`. True when it was there already.
bool MoveOuter(QWidget &window, QPoint outer, const QMargins &frame);

// A window manager puts its frame round a window only after Qt has asked
// for it to be shown. For a few seconds after a window is shown, `place`
// is called again and again until it says the window, framed, is where it
// belongs.
void KeepPlacedWhileFramed(QWidget &window, std::function<bool()> place);

} // namespace pocherkon
