#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace pocherkon {

// Geometry of the two windows in pixels at 96 dots per inch, shared by every
// front-end. A front-end scales it to the screen's density.

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point &, const Point &) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size &, const Size &) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect &, const Rect &) = default;
};

// One control of a window: its name and place relative to its parent.
struct ControlPlace {
    std::string_view name;
    Rect rect;
};

// The density every size here is given for, in dots per inch.
inline constexpr int kLayoutDotsPerInch = 96;

// The font of both windows and all their controls ("MS Sans Serif"), the
// font every size here is laid out for: 8 points, which at the layout's
// density is 10.667 pixels.
inline constexpr int kFormFontPointSize = 8;
// Its character height in whole pixels at that density, rounded to the
// nearest as the desktop asks for it (height -11).
inline constexpr int kFormFontPixelHeight = (kFormFontPointSize * kLayoutDotsPerInch + 36) / 72;
static_assert(kFormFontPixelHeight == 11, "the windows' font is asked for at height -11");

// Main window: outer size and the client area below the menu bar.
inline constexpr Size kForm1OuterSize{790, 533};
inline constexpr Size kForm1ClientSize{782, 479};

// The box of marks among the main window's controls.
inline constexpr std::string_view kMarksBoxName = "GroupBox1";

// The main window's controls in tab order, relative to the client area; the
// marks box stands at its place in that order.
std::span<const ControlPlace> Form1Layout();
// The marks in tab order, relative to the marks box.
std::span<const ControlPlace> MarksLayout();

// Report window: client size, controls, and where its outer top-left corner
// goes when it first opens.
inline constexpr Size kForm2ClientSize{582, 470};
inline constexpr Point kForm2FirstPosition{473, 352};
inline constexpr ControlPlace kMemo1Place{"Memo1", {8, 8, 569, 425}};
inline constexpr ControlPlace kButton1Place{"Button1", {504, 440, 75, 25}};
inline constexpr ControlPlace kButton2Place{"Button2", {400, 440, 99, 25}};

// The options of a radio group in one column inside `inside`, the part of
// the box within its frame and below its caption: the height is shared out
// evenly, and what does not divide evenly is split above and below the
// column. Each row spans the full width.
std::vector<Rect> ArrangeOptions(const Rect &inside, int count);

} // namespace pocherkon
