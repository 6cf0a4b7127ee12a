/*
 * Turns the figures of a measurement into suggestions, each with a group code, an option index and
 * a confidence. Suggest runs one function per trait over the same read-only measurement, and each
 * appends at most one entry to the shared list. They follow one pattern: leave when the data is
 * missing or too thin, pick the band the figure falls in, and base the confidence on its distance
 * from the band's edge. Where evidence is counted, a small amount of it lowers that confidence.
 */
#include "suggest.h"

#include "statistics.h"
#include "thresholds.h"

#include <algorithm>
#include <cmath>

namespace pocherkon::measure::detail {

namespace {

// The options' indices in their groups.
enum Pressure { kBold = 0, kNormalPressure = 1, kVeryBold = 3, kFaint = 5 };
enum Lines { kStraight = 0, kWavy = 1, kParabolic = 2 };
enum SlantOption { k45 = 0, k90 = 1, k125 = 2, kMixed = 3, kSharpMixed = 4 };
enum Joins { kContinuous = 1, kHalfJoined = 2, kNoJoins = 3 };
enum Capitals { kNormalCapitals = 0, kBig = 1, kVeryBig = 2 };
enum Configuration { kNormalWords = 0, kGrowing = 1, kShrinking = 2 };

// From 0 at a boundary to 1 at `full` away from it.
double Margin(double distance, double full) { return std::clamp(distance / full, 0.0, 1.0); }

// Confidence never falls to nothing once a suggestion is made, nor reaches
// certainty: the user decides.
double Confidence(double c) {
    const double floor = kLimits.confidenceFloor;
    // Maps 0 to 1 linearly onto floor to ceiling, so a figure right on a boundary still gets the
    // floor.
    return std::clamp(floor + (kLimits.confidenceCeiling - floor) * c, floor,
                      kLimits.confidenceCeiling);
}

void SuggestSlant(const Measurement &m, std::vector<Suggestion> &out) {
    if (!m.slant) {
        return;
    }
    const Slant &s = *m.slant;
    const double evidence = std::min(1.0, double(s.strokes.size()) / kLimits.fullStrokes);
    // The wider limit is tested first, since a spread beyond it would also pass the test for
    // kMixed.
    if (s.spreadDeg >= kLimits.sharpMixedSpreadDeg) {
        out.push_back({"RG3", kSharpMixed,
                       Confidence(evidence * Margin(s.spreadDeg - kLimits.sharpMixedSpreadDeg,
                                                    kLimits.sharpMixedFullMarginDeg))});
        return;
    }
    if (s.spreadDeg >= kLimits.mixedSpreadDeg) {
        // This band has an edge on both sides, so the nearer one counts and the margin is largest
        // midway.
        const double margin = std::min(s.spreadDeg - kLimits.mixedSpreadDeg,
                                       kLimits.sharpMixedSpreadDeg - s.spreadDeg);
        out.push_back(
            {"RG3", kMixed, Confidence(evidence * Margin(margin, kLimits.mixedFullMarginDeg))});
        return;
    }
    const double a = s.angleDeg;
    // The angle matters only once the spread is below the mixed limit. The band between the two
    // slant limits is assumed first; an angle outside it replaces both option and distance.
    int option = k90;
    double distance = std::min(a - kLimits.slantRightBelowDeg, kLimits.slantLeftAboveDeg - a);
    if (a < kLimits.slantRightBelowDeg) {
        option = k45;
        distance = kLimits.slantRightBelowDeg - a;
    } else if (a > kLimits.slantLeftAboveDeg) {
        option = k125;
        distance = a - kLimits.slantLeftAboveDeg;
    }
    // Is 1 while the spread is at most half the mixed limit and falls to 0 at the limit: if the
    // limit were 20, a spread of 15 would give 5 / 10 = 0.5.
    const double steady = Margin(kLimits.mixedSpreadDeg - s.spreadDeg, kLimits.mixedSpreadDeg / 2);
    out.push_back(
        {"RG3", option,
         Confidence(evidence * steady * Margin(distance, kLimits.slantFullConfidenceDeg))});
}

void SuggestPressure(const Measurement &m, std::vector<Suggestion> &out) {
    const double r = m.stroke.ratioToXHeight;
    // The logarithm below needs a positive ratio.
    if (r <= 0) {
        return;
    }
    // Ratios compare on a log scale: 0.06 to 0.09 is as far as 0.17 to 0.25.
    auto away = [&](double boundary) {
        // Gives 1 when r is pressureFullFactor times above or below the boundary: with a factor of
        // 2 and a boundary of 0.1, both 0.2 and 0.05 give 1. That is why the margins below use 1
        // as their full distance.
        return std::abs(std::log(r / boundary)) / std::log(kLimits.pressureFullFactor);
    };
    // Multiplies the result of Confidence, so it scales the whole range, floor included.
    const double kCap = kLimits.pressureConfidenceCap;
    if (r >= kLimits.strokeVeryBoldRatio) {
        out.push_back(
            {"RG1", kVeryBold, kCap * Confidence(Margin(away(kLimits.strokeVeryBoldRatio), 1))});
    } else if (r >= kLimits.strokeBoldRatio) {
        const double d = std::min(away(kLimits.strokeBoldRatio), away(kLimits.strokeVeryBoldRatio));
        out.push_back({"RG1", kBold, kCap * Confidence(Margin(d, 1))});
    } else if (r <= kLimits.strokeThinRatio && m.stroke.darkness < kLimits.faintDarkness) {
        // A thin stroke must also have low darkness; a thin but dark one matches no branch and
        // gets no suggestion.
        out.push_back({"RG1", kFaint, kCap * Confidence(Margin(away(kLimits.strokeThinRatio), 1))});
    } else if (r > kLimits.strokeThinRatio) {
        const double d = std::min(away(kLimits.strokeThinRatio), away(kLimits.strokeBoldRatio));
        out.push_back({"RG1", kNormalPressure, kCap * Confidence(Margin(d, 1))});
    }
}

void SuggestLines(const int (&shapes)[3], int shaped, std::vector<Suggestion> &out) {
    if (shaped == 0) {
        return;
    }
    // shapes is indexed by LineShape. On a tie the lower index wins, as max_element returns the
    // first maximum. Counts of 6, 3 and 1 among 10 lines give an agreement of 0.6.
    const int best = int(std::max_element(shapes, shapes + 3) - shapes);
    const double agreement = double(shapes[best]) / shaped;
    if (agreement < kLimits.shapeAgreement) {
        return;
    }
    // LineShape and the option indices are separate numberings, so they are matched by name
    // instead of cast.
    const int option = best == int(LineShape::Straight) ? kStraight
                       : best == int(LineShape::Wavy)   ? kWavy
                                                        : kParabolic;
    const double evidence = std::min(1.0, double(shaped) / kLimits.fullShapedLines);
    out.push_back({"RG2", option,
                   Confidence(evidence * Margin(agreement - kLimits.shapeAgreement,
                                                1 - kLimits.shapeAgreement))});
}

void SuggestJoins(const Measurement &m, std::vector<Suggestion> &out) {
    int joinable = 0;
    for (const Word &w : m.words) {
        // A word of n letters has n - 1 places to join: words of 5 and 3 letters add 4 + 2 = 6.
        joinable += w.letters - 1;
    }
    if (joinable < kLimits.minLetters) {
        return;
    }
    const double r = m.connectedRatio;
    const double evidence = std::min(1.0, double(joinable) / kLimits.fullJoinable);
    if (r >= kLimits.joinedAbove) {
        out.push_back(
            {"RG4", kContinuous,
             Confidence(evidence * Margin(r - kLimits.joinedAbove, kLimits.joinsFullMargin))});
    } else if (r <= kLimits.separateBelow) {
        out.push_back(
            {"RG4", kNoJoins,
             Confidence(evidence * Margin(kLimits.separateBelow - r, kLimits.joinsFullMargin))});
    } else if (std::abs(r - 0.5) <= kLimits.halfJoinedWithin) {
        // Strongest at a ratio of 0.5 and weakest at the band's edge: with halfJoinedWithin at
        // 0.1, a ratio of 0.55 gives a margin of 0.5. Ratios between the three bands get no
        // suggestion.
        out.push_back({"RG4", kHalfJoined,
                       Confidence(evidence * Margin(kLimits.halfJoinedWithin - std::abs(r - 0.5),
                                                    kLimits.halfJoinedWithin))});
    }
}

void SuggestCapitals(const Measurement &m, std::vector<Suggestion> &out) {
    // The limits are in millimetres, so a height in pixels is no use without the scale: 80 px at
    // 0.1 mm per px is 8 mm.
    if (!m.capitalHeightPx || !m.scale.mmPerPx) {
        return;
    }
    const double mm = *m.capitalHeightPx * *m.scale.mmPerPx;
    int option = kNormalCapitals;
    // Distance to the normal band's only edge. The larger sizes replace it, the largest tested
    // first because it would also pass the test for kBig.
    double distance = kLimits.capitalBigMm - mm;
    if (mm >= kLimits.capitalVeryBigMm) {
        option = kVeryBig;
        distance = mm - kLimits.capitalVeryBigMm;
    } else if (mm >= kLimits.capitalBigMm) {
        option = kBig;
        distance = std::min(mm - kLimits.capitalBigMm, kLimits.capitalVeryBigMm - mm);
    }
    out.push_back({"RG9", option, Confidence(Margin(distance, kLimits.capitalFullMarginMm))});
}

void SuggestConfiguration(const Measurement &m, std::vector<Suggestion> &out) {
    std::vector<double> trends;
    for (const Word &w : m.words) {
        // Words with too few letters count neither towards the median nor towards the evidence.
        if (w.letters >= kLimits.trendMinLetters) {
            trends.push_back(w.heightTrend);
        }
    }
    if (int(trends.size()) < kLimits.trendMinWords) {
        return;
    }
    // The median keeps a few odd words from deciding the trend of the whole sample.
    const double t = Quantile(trends, 0.5);
    const double evidence = std::min(1.0, double(trends.size()) / kLimits.fullTrendWords);
    if (t >= kLimits.trendGrowing) {
        out.push_back(
            {"RG13", kGrowing,
             Confidence(evidence * Margin(t - kLimits.trendGrowing, kLimits.trendFullMargin))});
    } else if (t <= -kLimits.trendGrowing) {
        // Mirrors the growing case: negating t turns a fall into a positive distance past the
        // limit.
        out.push_back(
            {"RG13", kShrinking,
             Confidence(evidence * Margin(-t - kLimits.trendGrowing, kLimits.trendFullMargin))});
    } else if (std::abs(t) <= kLimits.trendNormalWithin) {
        // A trend between trendNormalWithin and trendGrowing, in either direction, reaches no
        // branch, so an unclear one yields nothing.
        out.push_back({"RG13", kNormalWords,
                       Confidence(evidence * Margin(kLimits.trendNormalWithin - std::abs(t),
                                                    kLimits.trendNormalWithin))});
    }
}

} // namespace

// The order of the calls is the order of the entries in the result. Only SuggestLines uses shapes,
// the line counts per LineShape, and shaped, the number they are divided by.
std::vector<Suggestion> Suggest(const Measurement &m, const int (&shapes)[3], int shaped) {
    std::vector<Suggestion> out;
    SuggestPressure(m, out);
    SuggestLines(shapes, shaped, out);
    SuggestSlant(m, out);
    SuggestJoins(m, out);
    SuggestCapitals(m, out);
    SuggestConfiguration(m, out);
    return out;
}

} // namespace pocherkon::measure::detail
