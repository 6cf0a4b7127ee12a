#include "layout.h"
#include "placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace pocherkon {
namespace {

TEST(Placement, CentreOnDesktop) {
    struct Case {
        Rect desktop;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {565, 273}},
        {{0, 0, 3840, 1080}, {1525, 273}}, // two monitors side by side
        {{0, 0, 790, 533}, {0, 0}},
        {{0, 0, 640, 480}, {0, 0}},            // smaller than the window: never negative
        {{-1920, 0, 3840, 1080}, {1525, 273}}, // only the size counts
        {{0, 0, 1366, 768}, {288, 117}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CentreOnDesktop(c.desktop, kForm1OuterSize), c.expected)
            << c.desktop.width << "x" << c.desktop.height;
}

TEST(Placement, KeepInsideMovesLeftAndUpJustEnough) {
    const Size report{590, 503};
    struct Case {
        Rect area;
        Point wanted;
        Point expected;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1050}, {473, 352}, {473, 352}},     // fits: stays
        {{0, 0, 1366, 740}, {473, 352}, {473, 237}},      // moved up only
        {{0, 0, 1024, 740}, {473, 352}, {434, 237}},      // left and up
        {{0, 0, 500, 400}, {473, 352}, {0, 0}},           // too small: top-left
        {{0, 30, 1024, 738}, {473, 352}, {434, 265}},     // panel at the top
        {{1920, 0, 1280, 1024}, {100, 100}, {1920, 100}}, // left of the area: moved right
        {{0, 0, 1063, 855}, {473, 352}, {473, 352}},      // exactly fits
    };
    for (const Case &c : cases) {
        const Point placed = KeepInside(c.area, c.wanted, report);
        EXPECT_EQ(placed, c.expected) << c.area.width << "x" << c.area.height;
    }
}

TEST(Placement, MoveToMonitorKeepsTheOffsetAndFits) {
    const Rect left{0, 0, 1920, 1080};
    const Rect right{1920, 0, 1280, 1024};
    const Size report{590, 503};
    // Same offset from the monitor's corner where it fits.
    EXPECT_EQ(MoveToMonitor(right, left, left, {1920 + 473, 352}, report), (Point{473, 352}));
    // Shifted left and up on a smaller monitor.
    EXPECT_EQ(MoveToMonitor(left, right, right, {1500, 700}, report),
              (Point{1920 + 1280 - 590, 1024 - 503}));
    EXPECT_TRUE(Contains(right, {1920, 0}));
    EXPECT_FALSE(Contains(right, {1919, 0}));
    EXPECT_FALSE(Contains(right, {1920 + 1280, 10}));
}

TEST(Layout, ArrangeOptionsSharesTheHeightEvenly) {
    // Seven options in 106 pixels: rows of 15, the 1 left over below.
    const std::vector<Rect> rows = ArrangeOptions({8, 13, 150, 106}, 7);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.front(), (Rect{8, 13, 150, 15}));
    EXPECT_EQ(rows.back(), (Rect{8, 13 + 6 * 15, 150, 15}));
    // Two left over from 110 in four: one above the column, one below.
    const std::vector<Rect> four = ArrangeOptions({0, 20, 100, 110}, 4);
    EXPECT_EQ(four[0], (Rect{0, 21, 100, 27}));
    EXPECT_EQ(four[3].top + four[3].height, 20 + 110 - 1);
    for (int count = 1; count <= 8; ++count)
        for (const Rect &row : ArrangeOptions({8, 13, 150, 120}, count))
            EXPECT_LE(row.top + row.height, 13 + 120);
    EXPECT_TRUE(ArrangeOptions({0, 0, 10, 10}, 0).empty());
    // No room: rows of no height rather than negative ones.
    for (const Rect &row : ArrangeOptions({0, 0, 10, -5}, 2))
        EXPECT_EQ(row.height, 0);
}

// The screens a user may have, in the units windows are placed in: at a
// scale factor the desktop shrinks by as much (1600x1200 at 1.5 and 2).
struct Screen {
    const char *name;
    Rect desktop;
    Rect area; // free of panels
};
const Screen kScreens[] = {
    {"1920x1080, panel at the bottom", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
    {"1366x768", {0, 0, 1366, 768}, {0, 0, 1366, 768}},
    {"1366x768, panel at the top", {0, 0, 1366, 768}, {0, 32, 1366, 736}},
    {"1024x768", {0, 0, 1024, 768}, {0, 0, 1024, 768}},
    {"1600x1200 at 1.5", {0, 0, 1067, 800}, {0, 0, 1067, 800}},
    {"1600x1200 at 2", {0, 0, 800, 600}, {0, 0, 800, 600}},
    {"640x480", {0, 0, 640, 480}, {0, 0, 640, 480}},
};

TEST(Placement, MainWindowCentredAndInsideTheFreeArea) {
    const Size outer{792, 556}; // with a window manager's frame
    const Point expected[] = {{564, 262}, {287, 106}, {287, 106}, {116, 106},
                              {137, 122}, {4, 22},    {0, 0}};
    for (std::size_t i = 0; i < std::size(kScreens); ++i) {
        const Screen &screen = kScreens[i];
        const Monitor monitor{screen.desktop, screen.area};
        EXPECT_EQ(PlaceMainWindow({&monitor, 1}, outer), expected[i]) << screen.name;
    }
    // Centring alone would put it under a top panel; it moves down to the
    // free area's edge.
    const Monitor panelAtTop{{0, 0, 1024, 600}, {0, 40, 1024, 560}};
    EXPECT_EQ(PlaceMainWindow({&panelAtTop, 1}, outer), (Point{116, 40}));
}

// Several monitors: centred on the desktop they make together, the window
// goes to the monitor whose free area it overlaps most (or, overlapping
// none, the nearest), whatever order the system lists them in.
TEST(Placement, MainWindowOnTheMonitorItOverlapsMost) {
    const Monitor primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const Monitor wideLeft{{-2560, 0, 2560, 1440}, {-2560, 0, 2560, 1440}};
    const Monitor right{{1920, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
    const Monitor above{{0, -1080, 1920, 1080}, {0, -1080, 1920, 1080}};
    const Monitor small{{0, 0, 800, 600}, {0, 0, 800, 600}};
    const Monitor farRight{{2400, 0, 1600, 1200}, {2400, 0, 1600, 1200}};
    const Monitor leftPanel{{0, 0, 1024, 768}, {200, 0, 824, 768}};
    struct Case {
        const char *name;
        std::vector<Monitor> monitors;
        Point expected;
    };
    const Case cases[] = {
        // Centred at 1845: only its left edge lies on the primary monitor,
        // none of it on the wider one.
        {"wider monitor left of the primary", {primary, wideLeft}, {1130, 453}},
        {"the same, listed the other way", {wideLeft, primary}, {1130, 453}},
        {"equal halves on two monitors: the left one", {right, primary}, {1130, 273}},
        {"monitor above the primary", {above, primary}, {565, 507}},
        {"on no monitor: the nearest", {small, farRight}, {2400, 333}},
        {"panel at the left, wider than the gap", {leftPanel}, {200, 117}},
        {"no monitor at all: centred", {}, {0, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlaceMainWindow(c.monitors, kForm1OuterSize), c.expected) << c.name;
}

TEST(Placement, MonitorOfAWindow) {
    const Monitor a{{0, 0, 1000, 800}, {0, 0, 1000, 760}};
    const Monitor b{{1000, 0, 1000, 800}, {1000, 0, 1000, 800}};
    const Monitor both[] = {a, b};
    struct Case {
        Rect window;
        const Monitor *expected;
    };
    const Case cases[] = {
        {{100, 100, 300, 200}, &both[0]},
        {{900, 100, 300, 200}, &both[1]},   // more of it on the right
        {{850, 100, 300, 200}, &both[0]},   // equal: the left one
        {{950, 770, 300, 200}, &both[1]},   // on the left one only under its panel
        {{-900, -900, 100, 100}, &both[0]}, // off every monitor: nearest
        {{2500, 300, 100, 100}, &both[1]},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MonitorOf(both, c.window), c.expected) << c.window.left << "," << c.window.top;
    EXPECT_EQ(MonitorOf({}, {0, 0, 10, 10}), nullptr);
    EXPECT_EQ(DesktopOf(both), (Rect{0, 0, 2000, 800}));
}

// The report window follows the main window's monitor.
TEST(Placement, ReportWindowFollowsTheMainWindowsMonitor) {
    const Size report{590, 503};
    const Monitor primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
    const Monitor wideLeft{{-2560, 0, 2560, 1440}, {-2560, 0, 2560, 1440}};
    const Monitor laptop{{1920, 0, 1366, 768}, {1920, 0, 1366, 740}};
    const Monitor monitors[] = {primary, wideLeft, laptop};
    struct Case {
        const char *name;
        Rect mainWindow;
        Point wanted;
        Point expected;
    };
    const Case cases[] = {
        {"both on the primary", {565, 273, 790, 533}, {473, 352}, {473, 352}},
        {"main window on the wider one", {-1500, 200, 790, 533}, {473, 352}, {-2087, 352}},
        {"left on the laptop, main on the primary", {565, 273, 790, 533}, {2100, 300}, {180, 300}},
        {"brought to the laptop, moved up to fit", {2000, 100, 790, 533}, {473, 500}, {2393, 237}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlaceOnMainWindowsMonitor(monitors, c.mainWindow, c.wanted, report), c.expected)
            << c.name;
}

// The report window opens at its first place whenever it fits on the main
// window's screen, and is otherwise moved left and up just enough, its
// title bar first.
TEST(Placement, ReportWindowOnTheMainWindowsScreen) {
    const Size outer{592, 497}; // client area and a window manager's frame
    const Point expected[] = {{473, 352}, {473, 271}, {473, 271}, {432, 271},
                              {473, 303}, {208, 103}, {48, 0}};
    for (std::size_t i = 0; i < std::size(kScreens); ++i) {
        const Screen &screen = kScreens[i];
        const Point placed =
            MoveToMonitor(screen.desktop, screen.desktop, screen.area, kForm2FirstPosition, outer);
        EXPECT_EQ(placed, expected[i]) << screen.name;
        // Title bar and buttons on the screen, whenever the screen is large
        // enough to hold the window at all.
        if (screen.area.width >= outer.width && screen.area.height >= outer.height) {
            EXPECT_TRUE(Contains(screen.area, placed)) << screen.name;
            EXPECT_TRUE(
                Contains(screen.area, {placed.x + outer.width - 1, placed.y + outer.height - 1}))
                << screen.name;
        }
    }
}

} // namespace
} // namespace pocherkon
