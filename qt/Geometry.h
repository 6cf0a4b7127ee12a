#pragma once

#include "layout.h"

#include <QPoint>
#include <QRect>
#include <QSize>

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

} // namespace pocherkon
