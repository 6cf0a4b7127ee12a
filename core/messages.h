#pragma once

#include <span>
#include <string_view>

namespace pocherkon {

// An information box of the menu: caption and text lines (shown as one
// text, one line after another). The texts live as long as the program.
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

// "О программе", with the maker's details filled in.
MessageText AboutMessage();

} // namespace pocherkon
