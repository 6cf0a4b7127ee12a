#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon {

// A fixed information box: caption and text lines (shown as one text, one
// line after another).
struct MessageText {
    std::string_view caption;
    std::span<const std::string_view> lines;
};

// "Как проводить исследование": eleven boxes shown one after another.
std::span<const MessageText> WalkthroughSteps();
// "Образцы для исследования".
MessageText NeededMessage();
// "Источник".
MessageText SourceMessage();

// "О программе": caption and lines, with the maker's details filled in.
inline constexpr std::string_view kAboutCaption = "О программе";
std::vector<std::string> AboutLines();

} // namespace pocherkon
