/*
 * Measures contrast between sRGB colours and searches for one that contrasts enough. Luminance is
 * built from linearised channels, and the search tests blends from Mix with ContrastRatio.
 */
#include "Contrast.h"

#include <algorithm>
#include <cmath>

namespace pocherkon {
namespace {

// Undoes the sRGB curve: channel 10 (0.0392) takes the straight segment, 11 (0.0431) the power.
double Linear(int channel) {
    const double c = std::clamp(channel, 0, 255) / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int Channel(int from, int to, double amount) {
    return static_cast<int>(std::lround(from + (to - from) * amount));
}

} // namespace

double RelativeLuminance(Rgb colour) {
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) +
           0.0722 * Linear(colour.blue);
}

double ContrastRatio(Rgb a, Rgb b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // Ordering by luminance makes the arguments interchangeable; 0.05 keeps the divisor above
    // zero, so black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb Mix(Rgb from, Rgb to, double amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    return {Channel(from.red, to.red, amount), Channel(from.green, to.green, amount),
            Channel(from.blue, to.blue, amount)};
}

Rgb StandOut(std::initializer_list<Rgb> backgrounds, Rgb foreground, double ratio) {
    if (backgrounds.size() == 0)
        return foreground;
    // The order of backgrounds matters: only the first one is blended.
    const Rgb start = *backgrounds.begin();
    // In steps of 1/256: finer than a channel can change.
    for (int step = 0; step <= 256; ++step) {
        const Rgb candidate = Mix(start, foreground, step / 256.0);
        if (std::all_of(backgrounds.begin(), backgrounds.end(), [&](Rgb background) {
                return ContrastRatio(candidate, background) >= ratio;
            }))
            return candidate;
    }
    // Even the full foreground failed here, so callers cannot assume the ratio was met.
    return foreground;
}

} // namespace pocherkon
