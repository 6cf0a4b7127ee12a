/*
 * Finds straight printed rules by shearing the ink and counting it bin by bin, clears them from
 * the ink, and turns their spacing into a scale. FindRules tries many slopes, keeps the one with
 * the sharpest peaks, then walks the full profile and confirms each peak on the bitmap before
 * recording it. RemoveRules reads the offsets, thicknesses and greys by one shared index, so those
 * lists must keep the same length and order. PaperScale needs only the pitches of the two
 * families. Positions are given as along and across a rule, so one body of code serves both
 * directions.
 */
#include "paper.h"

#include "statistics.h"
#include "thresholds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pocherkon::measure::detail {

namespace {

// Ink pixels as (along, across): x, y for rows, y, x for columns.
struct Pixel {
    int along;
    int across;
};

// The list comes in raster order, so when Project takes only some of the entries at an even step,
// the sample is still spread over the whole picture.
std::vector<Pixel> InkPixels(const Bits &bits, bool vertical) {
    std::vector<Pixel> out;
    for (int y = 0; y < bits.height; ++y) {
        for (int x = 0; x < bits.width; ++x) {
            if (bits.At(x, y)) {
                out.push_back(vertical ? Pixel{y, x} : Pixel{x, y});
            }
        }
    }
    return out;
}

// Bin b stands for the offset b - origin, so a rule that crosses the axis a little outside the
// picture has a bin too.
struct Profile {
    int origin = 0; // the bin of offset 0
    std::vector<int> counts;
};

// Pixels on a line of this slope all land in one bin. With slope 0.01, a line of offset 100 has
// reached 103 at position 300; the shear takes the 3 off again and the pixel counts for offset
// 100. The step must be at least 1, or the loop would not advance.
Profile Project(const std::vector<Pixel> &pixels, double slope, int alongSize, int acrossSize,
                std::size_t step) {
    Profile p;
    // No shear is larger than the slope over the full length, and one more bin takes up the
    // rounding, so the counting below needs no bounds test.
    const int spill = int(std::ceil(std::abs(slope) * alongSize)) + 1;
    p.origin = spill;
    p.counts.assign(std::size_t(acrossSize + 2 * spill), 0);
    // The shear of each position along, rounded once.
    std::vector<int> shift(alongSize);
    for (int a = 0; a < alongSize; ++a) {
        shift[a] = spill - int(std::floor(slope * a + 0.5));
    }
    for (std::size_t i = 0; i < pixels.size(); i += step) {
        ++p.counts[std::size_t(pixels[i].across + shift[pixels[i].along])];
    }
    return p;
}

// Narrow peaks only: each bin against its neighbours a few bins off, so
// that the dense but broad band of a written line adds little.
double Sharpness(const Profile &p) {
    double score = 0;
    const int n = int(p.counts.size());
    for (int b = 6; b + 6 < n; ++b) {
        double around = 0;
        // Bins one and two off are left out, so that a rule two or three pixels thick is not held
        // against itself.
        for (int d = 3; d <= 6; ++d) {
            around += p.counts[b - d] + p.counts[b + d];
        }
        const double excess = p.counts[b] - around / 8;
        if (excess > 0) {
            // Squaring favours ink gathered in one bin: an excess of 100 scores 10000, while two
            // of 50 score 5000 together.
            score += excess * excess;
        }
    }
    return score;
}

// Returns the slope as a tangent, not an angle. Steps of about half a degree come first, then four
// steps of a tenth to either side, which more than bridge the coarse grid, then four of a
// fortieth.
double BestSlope(const std::vector<Pixel> &pixels, int alongSize, int acrossSize) {
    // Coarse to fine, each pass over a sample of the pixels large enough
    // for a rule's peak to stand out.
    const double maxSlope = std::tan(kLimits.maxTiltDeg * std::numbers::pi / 180);
    // For a million ink pixels the coarse pass reads one in 20 and the finer ones one in 5.
    const std::size_t coarseStep = std::max<std::size_t>(1, pixels.size() / 50000);
    const std::size_t fineStep = std::max<std::size_t>(1, pixels.size() / 200000);
    std::size_t step = coarseStep;
    double best = 0;
    double bestScore = -1;
    auto consider = [&](double s) {
        const double score = Sharpness(Project(pixels, s, alongSize, acrossSize, step));
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    };
    const double degree = std::numbers::pi / 180;
    for (double s = -maxSlope; s <= maxSlope + 1e-9; s += 0.5 * degree) {
        consider(s);
    }
    // The finer passes compare among themselves, over more pixels.
    step = fineStep;
    // Scores grow with the square of the counts, so the coarse winner is scored again on the
    // larger sample; against its old score nearly any finer slope would win.
    bestScore = Sharpness(Project(pixels, best, alongSize, acrossSize, step));
    for (double fine : {0.1 * degree, 0.025 * degree}) {
        // The centre is copied because consider moves best while the pass is still stepping around
        // it.
        const double centre = best;
        for (int i = -4; i <= 4; ++i) {
            if (i != 0) {
                consider(centre + i * fine);
            }
        }
    }
    return best;
}

double Median(const std::vector<double> &v) { return Quantile(v, 0.5); }

// Expects the offsets in ascending order. The result is still measured across the picture, not
// square to the rules; FindRules corrects it.
double SteadyPitch(const std::vector<double> &offsets) {
    if (int(offsets.size()) < kLimits.minRulesForPitch) {
        return 0;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        gaps.push_back(offsets[i] - offsets[i - 1]);
    }
    std::vector<double> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    // This also keeps the division by the median below away from zero.
    if (median <= 2) {
        return 0;
    }
    // Gaps of whole pitches (a rule lost under the writing is still a
    // pitch away from the next); the pitch is read over their whole span.
    double span = 0;
    int pitches = 0;
    int steady = 0;
    // With gaps of 20, 20, 41 and 20 the median is 20, and 41 counts as two pitches if the
    // tolerance admits the odd pixel; the pitch is then 101 / 5 = 20.2.
    for (double gap : gaps) {
        const double n = std::round(gap / median);
        if (n >= 1 && std::abs(gap - n * median) <= kLimits.pitchTolerance * median) {
            span += gap;
            pitches += int(n);
            ++steady;
        }
    }
    // At least two thirds of the gaps must fit: of six, four are enough and three are not.
    if (steady + 1 < kLimits.minRulesForPitch || steady * 3 < int(gaps.size()) * 2) {
        return 0;
    }
    return span / pitches;
}

} // namespace

// With no ink, or a picture under 8 pixels either way, the family comes back without rules and
// with a pitch of 0, which PaperScale takes as nothing found.
RuleFamily FindRules(const Bits &bits, const Raster &raster, bool vertical) {
    RuleFamily family;
    auto at = [&](int along, int across) {
        return vertical ? bits.At(across, along) : bits.At(along, across);
    };
    family.vertical = vertical;
    const int alongSize = vertical ? bits.height : bits.width;
    const int acrossSize = vertical ? bits.width : bits.height;
    const std::vector<Pixel> pixels = InkPixels(bits, vertical);
    if (pixels.empty() || alongSize < 8 || acrossSize < 8) {
        return family;
    }
    family.slope = BestSlope(pixels, alongSize, acrossSize);
    // Every pixel is counted this time, since the counts are now compared with a share of the
    // picture's length.
    const Profile p = Project(pixels, family.slope, alongSize, acrossSize, 1);
    const int n = int(p.counts.size());
    const double minCount = kLimits.ruleMinCoverage * alongSize;
    int b = 6;
    while (b + 6 < n) {
        // A rule may be a few bins thick: its sum over three bins, against
        // the bins beyond it.
        const double body = p.counts[b - 1] + p.counts[b] + p.counts[b + 1];
        // Equal neighbours are allowed, so a rule whose top is two bins wide still has a peak.
        const bool peak = p.counts[b] >= p.counts[b - 1] && p.counts[b] >= p.counts[b + 1];
        if (!peak || body < minCount) {
            ++b;
            continue;
        }
        double around = 0;
        for (int d = 4; d <= 6; ++d) {
            around += p.counts[b - d] + p.counts[b + d];
        }
        around /= 6;
        // The floor of 1 keeps a few stray pixels on otherwise blank paper from passing on
        // contrast alone.
        if (p.counts[b] < kLimits.ruleMinContrast * std::max(1.0, around)) {
            ++b;
            continue;
        }
        // Its extent: the neighbouring bins above half the peak.
        int lo = b;
        int hi = b;
        while (lo > 0 && p.counts[lo - 1] * 2 >= p.counts[b]) {
            --lo;
        }
        while (hi + 1 < n && p.counts[hi + 1] * 2 >= p.counts[b]) {
            ++hi;
        }
        // The weighted mean places the rule between bins: counts of 200 in bin 100 and 100 in bin
        // 101 give 100.33.
        double weight = 0;
        double centre = 0;
        for (int i = lo; i <= hi; ++i) {
            weight += p.counts[i];
            centre += double(p.counts[i]) * i;
        }
        const double offset = centre / weight - p.origin;
        // Its thickness and grey where it runs clear of the writing: the
        // faint run across it at its middle, where that run is short.
        std::vector<double> runs;
        std::vector<double> greys;
        for (int a = 0; a < alongSize; a += 3) {
            // Rounded the same way as the shear in Project, so the walk stays on the pixels that
            // made the peak. A sloping rule may leave the picture part of the way, and those
            // positions are passed over.
            const int c = int(std::floor(offset + family.slope * a + 0.5));
            if (c < 0 || c >= acrossSize || !at(a, c)) {
                continue;
            }
            int from = c;
            int to = c;
            // Growth stops once the run is certain to be too long, so a pen stroke lying across
            // the rule is dropped without being walked to its end.
            while (from > 0 && at(a, from - 1) && c - from < kLimits.ruleMaxThickness) {
                --from;
            }
            while (to + 1 < acrossSize && at(a, to + 1) && to - c < kLimits.ruleMaxThickness) {
                ++to;
            }
            if (to - from + 1 <= kLimits.ruleMaxThickness) {
                runs.push_back(to - from + 1);
                int darkest = 255;
                for (int i = from; i <= to; ++i) {
                    darkest = std::min<int>(darkest, vertical ? raster.At(i, a) : raster.At(a, i));
                }
                greys.push_back(darkest);
            }
        }
        // Only each third position was looked at, hence the factor of 3. A peak made by dense
        // writing tends to meet long runs and fails here.
        if (double(runs.size()) * 3 >= kLimits.ruleMinCoverage * alongSize) {
            family.offsets.push_back(offset);
            family.thickness.push_back(Median(runs));
            // The rule at its darkest (JPEG and blur make it blotchy): ink
            // over it is darker still.
            family.grey.push_back(Quantile(greys, 0.1));
        }
        // Starting beyond the peak's extent keeps its shoulder from being taken for a second rule.
        b = hi + 3;
    }
    // Offsets are taken along the picture's axis, and sloping lines lie closer together than that:
    // at slope 0.05, 40 pixels become 39.95.
    const double perpendicular = 1 / std::sqrt(1 + family.slope * family.slope);
    family.pitchPx = SteadyPitch(family.offsets) * perpendicular;
    return family;
}

void RemoveRules(Bits &bits, const Raster &raster, const RuleFamily &rules) {
    const int alongSize = rules.vertical ? bits.height : bits.width;
    const int acrossSize = rules.vertical ? bits.width : bits.height;
    auto at = [&](int along, int across) -> std::uint8_t & {
        return rules.vertical ? bits.Ref(across, along) : bits.Ref(along, across);
    };
    auto grey = [&](int along, int across) {
        return rules.vertical ? raster.At(across, along) : raster.At(along, across);
    };
    for (std::size_t r = 0; r < rules.offsets.size(); ++r) {
        // Pixels darker than the rule by no more than the margin still count as rule; anything
        // darker is kept as ink.
        const int darkest = int(rules.grey[r] - kLimits.ruleInkMargin);
        // For a thickness of 3 centred on 100, the window runs from 97 to 103 and a run may be at
        // most 4 long.
        const double half = rules.thickness[r] / 2 + 1;
        const int longest = int(std::ceil(rules.thickness[r])) + 1;
        for (int a = 0; a < alongSize; ++a) {
            const double centre = rules.offsets[r] + rules.slope * a;
            const int top = std::max(0, int(std::floor(centre - half)));
            const int bottom = std::min(acrossSize - 1, int(std::ceil(centre + half)));
            if (top > bottom) {
                continue;
            }
            int c = top;
            while (c <= bottom) {
                if (!at(a, c)) {
                    ++c;
                    continue;
                }
                // The run is followed beyond the window to its real ends. Cut off at the window, a
                // stroke crossing the rule would look as short as the rule itself and be cleared.
                int from = c;
                while (from > 0 && at(a, from - 1)) {
                    --from;
                }
                int to = c;
                while (to + 1 < acrossSize && at(a, to + 1)) {
                    ++to;
                }
                bool rule = from >= top && to <= bottom && to - from + 1 <= longest;
                for (int i = from; rule && i <= to; ++i) {
                    rule = grey(a, i) >= darkest;
                }
                if (rule) {
                    for (int i = from; i <= to; ++i) {
                        at(a, i) = 0;
                    }
                }
                // Whether cleared or kept, the run is done with as a whole.
                c = to + 1;
            }
        }
    }
}

// Pitches of 40 and 42, if the match allows them, are averaged to 41 pixels a square. If the
// columns have no steady pitch or a different one, the rows alone are read as ruled paper; columns
// alone leave the scale at its defaults.
Scale PaperScale(const RuleFamily &rows, const RuleFamily &columns) {
    Scale scale;
    if (rows.pitchPx > 0 && columns.pitchPx > 0 &&
        std::abs(rows.pitchPx - columns.pitchPx) <=
            kLimits.squaredPitchMatch * std::max(rows.pitchPx, columns.pitchPx)) {
        scale.pitchPx = (rows.pitchPx + columns.pitchPx) / 2;
        scale.mmPerPx = kLimits.squareMm / scale.pitchPx;
        scale.source = ScaleSource::SquaredPaper;
    } else if (rows.pitchPx > 0) {
        scale.pitchPx = rows.pitchPx;
        scale.mmPerPx = kLimits.ruledPitchMm / scale.pitchPx;
        scale.source = ScaleSource::RuledPaper;
    }
    return scale;
}

} // namespace pocherkon::measure::detail
