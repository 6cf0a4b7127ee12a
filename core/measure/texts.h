#pragma once

#include <span>
#include <string_view>

namespace pocherkon::measure {

// What the program says about a sample of handwriting on screen: the pane's
// controls, what it measured, and what went wrong with a picture. Each text
// has a name the front-end finds it by; "%1", "%2" stand for figures the
// front-end puts in.
struct SampleText {
    std::string_view name;
    std::string_view text;
};

std::span<const SampleText> SampleTexts();

// The text of that name, or an empty one where there is none.
std::string_view SampleTextOf(std::string_view name);

// The groups of the questionnaire a picture of the writing can speak to;
// the others the user judges alone.
std::span<const std::string_view> GroupsAPictureShows();

} // namespace pocherkon::measure
