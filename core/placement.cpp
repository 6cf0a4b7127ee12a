#include "placement.h"

#include <algorithm>

namespace pocherkon {

Point CentreOnDesktop(const Rect &desktop, Size outer) {
    // The desktop's size alone counts, not where its origin lies.
    return {std::max(0, (desktop.width - outer.width) / 2),
            std::max(0, (desktop.height - outer.height) / 2)};
}

Point PlaceMainWindow(const Rect &desktop, const Rect &area, Size outer) {
    return KeepInside(area, CentreOnDesktop(desktop, outer), outer);
}

Point KeepInside(const Rect &area, Point wanted, Size outer) {
    // Right and bottom edges first, then left and top, so that a window
    // too large for the area keeps its top-left corner visible.
    const int x = std::max(area.left, std::min(wanted.x, area.left + area.width - outer.width));
    const int y = std::max(area.top, std::min(wanted.y, area.top + area.height - outer.height));
    return {x, y};
}

Point MoveToMonitor(const Rect &from, const Rect &to, const Rect &toArea, Point wanted,
                    Size outer) {
    const Point moved{to.left + (wanted.x - from.left), to.top + (wanted.y - from.top)};
    return KeepInside(toArea, moved, outer);
}

bool Contains(const Rect &rect, Point point) {
    return point.x >= rect.left && point.x < rect.left + rect.width && point.y >= rect.top &&
           point.y < rect.top + rect.height;
}

} // namespace pocherkon
