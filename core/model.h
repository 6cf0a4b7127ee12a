#pragma once

#include "selection.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace pocherkon {

// One trait group as the main window shows it.
struct GroupModel {
    std::string_view name; // control name, e.g. "RG1"
    std::string_view caption;
    std::span<const std::string_view> options; // top to bottom
    std::int32_t defaultIndex;
    std::int32_t TSelection::*field;
};

// One mark (check box) inside the "Прочее" box.
struct MarkModel {
    std::string_view name; // control name, e.g. "B1"
    std::string_view caption;
    bool TSelection::*field;
};

// Groups in control-number order (RG1 ... RG9, RG11 ... RG14).
std::span<const GroupModel> Groups();
// Marks in order B1 ... B4.
std::span<const MarkModel> Marks();

const GroupModel *FindGroup(std::string_view name);
const MarkModel *FindMark(std::string_view name);

// Caption of the box that holds the marks.
inline constexpr std::string_view kMarksCaption = "Прочее";

} // namespace pocherkon
