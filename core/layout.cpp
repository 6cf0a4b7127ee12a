/*
 * Holds the fixed places of the main window's controls and of the marks, and shares out a radio
 * group's height among its options.
 */
#include "layout.h"

namespace pocherkon {
namespace {

constexpr ControlPlace kForm1Layout[] = {
    {"RG1", {8, 8, 201, 121}},      {"RG2", {384, 8, 121, 121}},
    {"RG3", {512, 8, 145, 121}},    {"RG4", {8, 136, 409, 105}},
    {"RG5", {8, 248, 169, 145}},    {"RG6", {216, 8, 161, 121}},
    {"RG7", {8, 400, 241, 73}},     {"RG8", {608, 384, 169, 89}},
    {"RG9", {608, 272, 169, 105}},  {kMarksBoxName, {256, 384, 345, 89}},
    {"RG11", {664, 8, 113, 121}},   {"RG12", {608, 136, 169, 129}},
    {"RG13", {184, 272, 417, 105}}, {"RG14", {424, 136, 177, 129}},
};

constexpr ControlPlace kMarksLayout[] = {
    {"B1", {8, 16, 321, 17}},
    {"B2", {8, 32, 329, 17}},
    {"B3", {8, 48, 321, 17}},
    {"B4", {8, 64, 321, 17}},
};

} // namespace

std::span<const ControlPlace> Form1Layout() { return kForm1Layout; }
std::span<const ControlPlace> MarksLayout() { return kMarksLayout; }

std::vector<Rect> ArrangeOptions(const Rect &inside, int count) {
    std::vector<Rect> rows;
    if (count <= 0)
        return rows;
    // A negative height counts as none, so the rows come out with height 0.
    const int room = inside.height > 0 ? inside.height : 0;
    const int rowHeight = room / count;
    // For a height of 103 and 4 options the rows are 25 high and 3 pixels are left over: 1 goes
    // above the column and 2 below.
    const int top = inside.top + (room % count) / 2;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        rows.push_back({inside.left, top + i * rowHeight, inside.width, rowHeight});
    return rows;
}

} // namespace pocherkon
