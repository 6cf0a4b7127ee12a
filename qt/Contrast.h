#pragma once

#include <initializer_list>

namespace pocherkon {

// Colours as a display shows them (sRGB, 0-255 per channel), and how well
// one stands out from another, measured as the ratio of their relative
// luminances (1 for the same colour, 21 for black on white).

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

// Relative luminance, 0 (black) to 1 (white).
double RelativeLuminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05): 1 to 21.
double ContrastRatio(Rgb a, Rgb b);

// The colour `amount` of the way from `from` to `to` (0 gives `from`, 1 `to`).
Rgb Mix(Rgb from, Rgb to, double amount);

// The colour nearest to the first background, on the way from it to
// `foreground`, that stands out from every background by at least `ratio`;
// the foreground itself when nothing on the way does.
Rgb StandOut(std::initializer_list<Rgb> backgrounds, Rgb foreground, double ratio);

// Outlines of radio circles and check boxes stand out at least this much
// from the window and from the box's own inside.
inline constexpr double kIndicatorContrast = 3.0;

} // namespace pocherkon
