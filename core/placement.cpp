/*
 * Computes window positions by integer arithmetic on rectangles the caller supplies.
 * PlaceMainWindow joins the monitors into one rectangle, centres the window on it, finds the
 * monitor that spot falls on and clamps to its work area. PlaceOnMainWindowsMonitor looks up two
 * monitors, for the wanted place and for the main window, and carries the offset across. The
 * monitor pointers point into the caller's span and last no longer than it does.
 */
#include "placement.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace pocherkon {

Point CentreOnDesktop(const Rect &desktop, Size outer) {
    // The desktop's size alone counts, not where its origin lies.
    return {std::max(0, (desktop.width - outer.width) / 2),
            std::max(0, (desktop.height - outer.height) / 2)};
}

namespace {

// The length two spans share on a line; none (0) when they are apart.
std::int64_t Shared(int from, int length, int otherFrom, int otherLength) {
    const std::int64_t start = std::max(from, otherFrom);
    // Widened before adding, so a far start plus a length cannot overflow int. Spans 0 to 100 and
    // 150 to 200 give 100 - 150 = -50, hence the floor of 0 below.
    const std::int64_t end =
        std::min(std::int64_t{from} + length, std::int64_t{otherFrom} + otherLength);
    return std::max<std::int64_t>(0, end - start);
}

// The gap between two spans on a line; none (0) when they meet or overlap.
std::int64_t Gap(int from, int length, int otherFrom, int otherLength) {
    return std::max<std::int64_t>({0, std::int64_t{otherFrom} - (std::int64_t{from} + length),
                                   std::int64_t{from} - (std::int64_t{otherFrom} + otherLength)});
}

} // namespace

Rect DesktopOf(std::span<const Monitor> monitors) {
    if (monitors.empty())
        return {};
    // Starting from a real monitor, not from 0, keeps the origin out of the result when no monitor
    // reaches it.
    int left = monitors.front().bounds.left;
    int top = monitors.front().bounds.top;
    int right = left + monitors.front().bounds.width;
    int bottom = top + monitors.front().bounds.height;
    for (const Monitor &monitor : monitors) {
        left = std::min(left, monitor.bounds.left);
        top = std::min(top, monitor.bounds.top);
        right = std::max(right, monitor.bounds.left + monitor.bounds.width);
        bottom = std::max(bottom, monitor.bounds.top + monitor.bounds.height);
    }
    return {left, top, right - left, bottom - top};
}

const Monitor *MonitorOf(std::span<const Monitor> monitors, const Rect &window) {
    const Monitor *best = nullptr;
    // Larger overlap first, then smaller distance (squared), then upper, then left.
    std::tuple<std::int64_t, std::int64_t, int, int> bestKey{};
    for (const Monitor &monitor : monitors) {
        const Rect &area = monitor.area;
        const std::int64_t overlap = Shared(window.left, window.width, area.left, area.width) *
                                     Shared(window.top, window.height, area.top, area.height);
        const std::int64_t dx = Gap(window.left, window.width, area.left, area.width);
        const std::int64_t dy = Gap(window.top, window.height, area.top, area.height);
        // Overlap is negated because the smallest key wins: 300000 shared units sort before
        // 180000. Distance decides only where the overlap is 0, since overlapping rectangles have
        // no gap.
        const std::tuple<std::int64_t, std::int64_t, int, int> key{-overlap, dx * dx + dy * dy,
                                                                   area.top, area.left};
        // The zero bestKey is no candidate: a monitor 10 units away has distance 100 and would
        // lose to it, so the first monitor is taken unconditionally.
        if (!best || key < bestKey) {
            best = &monitor;
            bestKey = key;
        }
    }
    return best;
}

// Two full work areas 1920 wide, side by side from 0, put an 800 wide window at 1520, half on
// each; the tie goes to the left one, and KeepInside moves the window to 1120.
Point PlaceMainWindow(std::span<const Monitor> monitors, Size outer) {
    const Point centred = CentreOnDesktop(DesktopOf(monitors), outer);
    const Monitor *monitor = MonitorOf(monitors, {centred.x, centred.y, outer.width, outer.height});
    return monitor ? KeepInside(monitor->area, centred, outer) : centred;
}

Point PlaceOnMainWindowsMonitor(std::span<const Monitor> monitors, const Rect &mainWindow,
                                Point wanted, Size outer) {
    const Monitor *from = MonitorOf(monitors, {wanted.x, wanted.y, outer.width, outer.height});
    const Monitor *to = MonitorOf(monitors, mainWindow);
    if (!from || !to)
        return wanted;
    return MoveToMonitor(from->bounds, to->bounds, to->area, wanted, outer);
}

// In an area 1000 wide from 0, a 300 wide window wanted at 900 goes to 700; a 1200 wide one gets
// min(900, -200), then 0.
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
    // Right and bottom edges count as outside, so a point on the seam of two adjoining rectangles
    // belongs to one of them.
    return point.x >= rect.left && point.x < rect.left + rect.width && point.y >= rect.top &&
           point.y < rect.top + rect.height;
}

} // namespace pocherkon
