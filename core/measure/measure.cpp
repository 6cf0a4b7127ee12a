/*
 * Measures the handwriting in a grey picture. Measure checks the picture, scales it down by a
 * whole factor and passes it to MeasureRaster, which separates ink from paper, takes out the
 * paper's rules, labels the connected parts, gathers them into lines and reads baselines, strokes
 * and words off those lines. The stages share one Work and depend on their order: labels and
 * distances are taken once the rules are gone, and letterPart is settled before the lines are
 * sought. Lengths stay in working pixels until the results are filled in, where the factor turns
 * them back into the picture's own.
 */
#include "measure.h"

#include "paper.h"
#include "raster.h"
#include "statistics.h"
#include "suggest.h"
#include "thresholds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pocherkon::measure {

using namespace detail;

namespace {

// Degrees in a radian: multiplying by it gives degrees, dividing by it gives radians.
constexpr double kDeg = 180 / std::numbers::pi;

// One line's ink, found by projection: the parts in it and the geometry
// read off them, in working pixels.
struct LineWork {
    // Indexes into Work::components.parts, the same numbers that runs carry as their label. Specks
    // near the line are among them, so readers that want letters check letterPart too.
    std::vector<int> parts;
    // First and last column covered by the boxes of its parts, both inclusive. The column arrays
    // below are indexed by x - x0.
    int x0 = 0;
    int x1 = 0;
    std::vector<int> bottom; // per column from x0: lowest ink row, -1 none
    std::vector<int> top;    // highest ink row
    // Sampled from left to right. Empty means that no baseline was found, and the later stages
    // pass such a line over.
    std::vector<Point> baseline;
    double slope = 0; // dy/dx of the fitted baseline
    double intercept = 0;
    double xHeight = 0;
    LineShape shape = LineShape::Straight;
    // Stays false for a line too short, or with too few points, to judge. Its shape then remains
    // Straight but has no vote in the page's shape.
    bool shapeMeasured = false;
    double BaselineAt(double x) const {
        // Along the sampled points where they are, straight beyond them.
        if (baseline.size() >= 2 && x >= baseline.front().x && x <= baseline.back().x) {
            // The first point at or beyond x closes the segment to interpolate in. With points
            // (10, 50) and (20, 54), x = 15 gives t = 0.5 and a baseline at 52.
            for (std::size_t i = 1; i < baseline.size(); ++i) {
                if (x <= baseline[i].x) {
                    const Point &a = baseline[i - 1];
                    const Point &b = baseline[i];
                    const double t = b.x > a.x ? (x - a.x) / (b.x - a.x) : 0;
                    return a.y + t * (b.y - a.y);
                }
            }
        }
        // The fitted line need not pass through the first or last sample, so the value may step a
        // little where the samples end.
        return intercept + slope * x;
    }
};

struct Work {
    Raster raster;
    // The raster before smoothing, where it was smoothed: the ink's grey and
    // the strokes' edges are read there, noise and all, not widened.
    Raster unsmoothed;
    // An empty unsmoothed raster means that no smoothing took place, and then raster itself holds
    // the original greys.
    const Raster &Grey() const { return unsmoothed.pixels.empty() ? raster : unsmoothed; }
    Bits ink;
    Components components;
    std::vector<std::uint16_t> distance; // thirds of a pixel
    double strokeWidth = 0;
    double darkness = 0;
    // Indexed by a component's label. Parts far taller than the usual one are cleared again later,
    // so a true value means neither speck nor frame.
    std::vector<bool> letterPart; // per component: big enough to be writing
    std::vector<LineWork> lines;
};

// Returns the width in working pixels, and 0 when no ridge was found. On the way it fills
// ridgeGreys with the darkness at the ridges, 0 for paper and 1 for black, from which the caller
// takes the page's ink darkness.
double StrokeWidth(const Work &w, std::vector<double> *ridgeGreys, const PaperLevel &paper) {
    // The ridge of each stroke: ink pixels no nearer the paper than any
    // neighbour; twice their distance, less the ridge pixel's own half.
    std::vector<double> ridges;
    const int width = w.ink.width;
    for (const Run &run : w.components.runs) {
        // The eight neighbours are read without a bounds check, so the first and last rows are
        // left out here and the first and last columns by the loop's limits.
        if (run.y == 0 || run.y + 1 >= w.ink.height) {
            continue;
        }
        for (int x = std::max(1, run.x0); x <= std::min(width - 2, run.x1); ++x) {
            const std::size_t i = std::size_t(run.y) * width + x;
            const std::uint16_t d = w.distance[i];
            bool ridge = true;
            for (int dy = -1; dy <= 1 && ridge; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (w.distance[i + std::ptrdiff_t(dy) * width + dx] > d) {
                        ridge = false;
                        break;
                    }
                }
            }
            if (ridge) {
                ridges.push_back(d / 3.0);
                const double level = paper.At(x, run.y);
                if (level > 0) {
                    // Darkness is relative to the paper at that spot: a grey of 60 on paper of 200
                    // gives 1 - 0.3 = 0.7. Ink that reads lighter than its paper is held at 0.
                    ridgeGreys->push_back(std::clamp(1 - w.Grey().At(x, run.y) / level, 0.0, 1.0));
                }
            }
        }
    }
    if (ridges.empty() || ridgeGreys->empty()) {
        return 0;
    }
    // Ridges averaging 2 pixels from the paper give 2 * 2 - 0.5 = 3.5.
    const double binary = 2 * TrimmedMean(ridges, 0.25) - 0.5;
    // Blur and smoothing widen what the threshold takes for ink; the width
    // at half the ink's contrast does not change with them. Its share of
    // the ink's area corrects the ridge's figure.
    const double contrast = Quantile(*ridgeGreys, 0.9);
    std::size_t area = 0;
    std::size_t dark = 0;
    for (const Run &run : w.components.runs) {
        for (int x = run.x0; x <= run.x1; ++x) {
            const double level = paper.At(x, run.y);
            ++area;
            // Counts ink darker than halfway between the paper and the dark ink: on paper of 200
            // with a contrast of 0.6 the limit is 140. If 80 of 100 ink pixels pass, a width of
            // 3.5 becomes 2.8.
            dark += w.Grey().At(x, run.y) < level * (1 - contrast / 2) ? 1 : 0;
        }
    }
    return area > 0 ? binary * double(dark) / double(area) : binary;
}

// The direction of the writing's lines: the shear of the rows that packs
// the ink into the fewest, densest rows.
double LineSlope(const Work &w) {
    struct Pixel {
        int x;
        int y;
    };
    std::vector<Pixel> pixels;
    for (const Run &run : w.components.runs) {
        if (!w.letterPart[run.label]) {
            continue;
        }
        // Takes every second column, starting from the run's first, so that a run one pixel wide
        // still counts.
        for (int x = run.x0; x <= run.x1; x += 2) {
            pixels.push_back(Pixel{x, run.y});
        }
    }
    // A sample is as good as all of them for the direction, and cheaper.
    if (pixels.size() > 120000) {
        // The step is at least 2 here: 150000 pixels give a step of 2 and leave 75000. Compacting
        // in place works because kept does not run ahead of i.
        const std::size_t step = pixels.size() / 60000;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < pixels.size(); i += step) {
            pixels[kept++] = pixels[i];
        }
        pixels.resize(kept);
    }
    const int width = w.ink.width;
    const int height = w.ink.height;
    std::vector<int> shift(width);
    std::vector<int> counts;
    // The sum of squared row counts grows as the same ink gathers in fewer rows: 10 pixels in one
    // row score 100, in two rows of 5 only 50.
    auto score = [&](double slope) {
        // Shearing moves a pixel by at most the slope times the width, up or down. The margin on
        // both sides keeps the index inside counts: a slope of 0.25 over 400 columns needs 101
        // rows.
        const int spill = int(std::ceil(std::abs(slope) * width)) + 1;
        for (int x = 0; x < width; ++x) {
            // Takes the line's own rise away from the row, so pixels along y = a + slope * x fall
            // together in the bin a + spill, for a whole a.
            shift[x] = spill - int(std::floor(slope * x + 0.5));
        }
        counts.assign(std::size_t(height + 2 * spill), 0);
        for (const Pixel &p : pixels) {
            ++counts[std::size_t(p.y + shift[p.x])];
        }
        double s = 0;
        for (int c : counts) {
            s += double(c) * c;
        }
        return s;
    };
    const double maxSlope = std::tan(kLimits.maxLineDeg / kDeg);
    double best = 0;
    double bestScore = -1;
    // The steps are even in slope, which near level is about one degree each.
    for (double s = -maxSlope; s <= maxSlope + 1e-9; s += 1 / kDeg) {
        const double v = score(s);
        if (v > bestScore) {
            bestScore = v;
            best = s;
        }
    }
    // Two finer passes around the best so far. Four quarter-degree steps on either side span the
    // coarse step, and the twentieths then refine within a quarter. The centre is held fixed for a
    // pass because best may move during it, and is skipped because its score is known.
    for (double fine : {0.25 / kDeg, 0.05 / kDeg}) {
        const double centre = best;
        for (int i = -4; i <= 4; ++i) {
            if (i == 0) {
                continue;
            }
            const double v = score(centre + i * fine);
            if (v > bestScore) {
                bestScore = v;
                best = centre + i * fine;
            }
        }
    }
    return best;
}

// Splits the ink into lines along the rows sheared by `slope`.
void FindLines(Work &w, double slope, double partHeight) {
    const int width = w.ink.width;
    const int height = w.ink.height;
    const int spill = int(std::ceil(std::abs(slope) * width)) + 1;
    std::vector<double> counts(std::size_t(height + 2 * spill), 0);
    for (const Run &run : w.components.runs) {
        if (!w.letterPart[run.label]) {
            continue;
        }
        for (int x = run.x0; x <= run.x1; ++x) {
            // The same shear as in LineSlope. From here on a line's place is a bin of this
            // profile, offset by spill, and not a row of the picture.
            counts[std::size_t(run.y + spill - int(std::floor(slope * x + 0.5)))] += 1;
        }
    }
    // The smoothing follows the size of the writing: parts 30 pixels high give 5, and very small
    // ones at least 1.
    const std::vector<double> smooth = BoxSmooth(counts, std::max(1, int(partHeight / 6)));
    // Leaving w.lines empty is how this function says that it found none; MeasureRaster turns that
    // into NoWriting.
    if (std::all_of(smooth.begin(), smooth.end(), [](double c) { return c <= 0; })) {
        return;
    }
    // Lines are the profile's peaks (their x-height zones, where the ink is
    // densest); two peaks are one line unless the profile falls well
    // between them, as it does where only ascenders and descenders pass.
    const double highest = *std::max_element(smooth.begin(), smooth.end());
    std::vector<int> peaks;
    for (int b = 1; b + 1 < int(smooth.size()); ++b) {
        // The uneven comparisons give a flat top one peak, at its last bin: in 4, 7, 7, 3 the
        // second 7 is taken and the first is not.
        if (smooth[b] >= kLimits.linePeakPart * highest && smooth[b] >= smooth[b - 1] &&
            smooth[b] > smooth[b + 1]) {
            peaks.push_back(b);
        }
    }
    std::vector<int> kept;
    for (int p : peaks) {
        if (kept.empty()) {
            kept.push_back(p);
            continue;
        }
        const int q = kept.back();
        const double valley = *std::min_element(smooth.begin() + q, smooth.begin() + p + 1);
        // Both conditions are needed: a valley deep enough against the lower of the two peaks, and
        // a distance that lines could have. Otherwise the two are one line, and the higher peak
        // stands for it.
        const bool apart = valley < kLimits.lineValleyPart * std::min(smooth[p], smooth[q]) &&
                           p - q >= kLimits.lineMinPitchParts * partHeight;
        if (apart) {
            kept.push_back(p);
        } else if (smooth[p] > smooth[q]) {
            kept.back() = p;
        }
    }
    if (kept.empty()) {
        return;
    }
    // Written lines stand out of the rows between them; the marks of a
    // photo of anything else (grain, texture) fill the rows evenly.
    {
        std::vector<double> contrasts;
        // The outermost lines have no neighbour on one side, so their valley there is sought
        // within two part heights.
        const int reach = std::max(2, int(2 * partHeight));
        for (std::size_t i = 0; i < kept.size(); ++i) {
            const int p = kept[i];
            const int from = i > 0 ? kept[i - 1] : std::max(0, p - reach);
            const int to =
                i + 1 < kept.size() ? kept[i + 1] : std::min(int(smooth.size()) - 1, p + reach);
            const double left = *std::min_element(smooth.begin() + from, smooth.begin() + p + 1);
            const double right = *std::min_element(smooth.begin() + p, smooth.begin() + to + 1);
            // The shallower valley counts: a peak of 60 between valleys of 5 and 12 has a contrast
            // of 5. The tiny floor avoids a division by zero where the rows between are empty.
            contrasts.push_back(smooth[p] / std::max({left, right, 1e-9}));
        }
        // The median decides, so a single crowded line among several good ones does not condemn
        // the page.
        if (Quantile(contrasts, 0.5) < kLimits.minLineContrast) {
            return;
        }
    }
    struct Band {
        int peak;
    };
    std::vector<Band> bands;
    for (int p : kept) {
        bands.push_back(Band{p});
    }
    // Each part joins the line whose peak is nearest its ink's centre.
    std::vector<std::vector<int>> members(bands.size());
    // Goes over the small parts as well, which had no say in the profile: a dot belongs to a line
    // even though it does not help to find one.
    for (int label = 0; label < int(w.components.parts.size()); ++label) {
        const Component &part = w.components.parts[label];
        if (part.area == 0) {
            continue;
        }
        double sum = 0;
        for (int r : part.runs) {
            const Run &run = w.components.runs[r];
            const double mid = (run.x0 + run.x1) / 2.0;
            // The run's middle in the same sheared bins as the peaks, weighted by the run's
            // length, so that the quotient below can be compared with a peak directly.
            sum += (run.y - slope * mid + spill) * (run.x1 - run.x0 + 1);
        }
        const double v = sum / part.area;
        int nearest = 0;
        double nearestDistance = 1e18;
        for (int b = 0; b < int(bands.size()); ++b) {
            const double d = std::abs(v - bands[b].peak);
            if (d < nearestDistance) {
                nearestDistance = d;
                nearest = b;
            }
        }
        // A part too far from even its nearest line belongs to none and drops out of what is read
        // off the lines.
        if (nearestDistance > kLimits.lineReachParts * partHeight) {
            continue;
        }
        members[nearest].push_back(label);
    }
    for (std::size_t b = 0; b < bands.size(); ++b) {
        int letters = 0;
        for (int label : members[b]) {
            letters += w.letterPart[label] ? 1 : 0;
        }
        // Specks alone make no line.
        if (letters == 0) {
            continue;
        }
        LineWork line;
        line.parts = std::move(members[b]);
        line.x0 = width;
        line.x1 = -1;
        for (int label : line.parts) {
            const Box &box = w.components.parts[label].box;
            line.x0 = std::min(line.x0, box.x);
            line.x1 = std::max(line.x1, box.x + box.width - 1);
        }
        w.lines.push_back(std::move(line));
    }
}

void Columns(const Work &w, LineWork &line);
void FitBaseline(LineWork &line);

// The rows' projection is straight, and a wave or an arch of one line can
// reach into the next: with each line's baseline known, each part goes to
// the line whose x-height zone holds its centre, and the lines are read
// again.
void Reassign(Work &w) {
    // Only a line with a baseline can be compared with, and with fewer than two of them there is
    // nothing to choose between.
    std::vector<std::size_t> live;
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        if (!w.lines[i].baseline.empty()) {
            live.push_back(i);
        }
    }
    if (live.size() < 2) {
        return;
    }
    // Gathered apart from the lines, whose own lists and baselines are still being read while the
    // parts are dealt out.
    std::vector<std::vector<int>> parts(w.lines.size());
    bool moved = false;
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        for (int label : w.lines[i].parts) {
            const Component &part = w.components.parts[label];
            double sx = 0;
            double sy = 0;
            for (int r : part.runs) {
                const Run &run = w.components.runs[r];
                const double n = run.x1 - run.x0 + 1;
                sx += n * (run.x0 + run.x1) / 2.0;
                sy += n * run.y;
            }
            const double cx = sx / part.area;
            const double cy = sy / part.area;
            std::size_t best = i;
            double bestDistance = 1e18;
            for (std::size_t j : live) {
                const LineWork &line = w.lines[j];
                // Rows grow downwards, so the middle of the x-height zone lies above the baseline:
                // with a baseline at 100 and an x-height of 20 it is at 90, and a part centred on
                // 96 is 6 away.
                const double d = std::abs(cy - (line.BaselineAt(cx) - line.xHeight / 2));
                if (d < bestDistance) {
                    bestDistance = d;
                    best = j;
                }
            }
            moved = moved || best != i;
            parts[best].push_back(label);
        }
    }
    if (!moved) {
        return;
    }
    for (std::size_t i = 0; i < w.lines.size(); ++i) {
        LineWork &line = w.lines[i];
        // Everything read earlier came from the old set of parts and is dropped. A line left
        // without parts keeps its slot with an empty baseline, which MeasureRaster skips.
        line = LineWork{};
        line.parts = std::move(parts[i]);
        if (line.parts.empty()) {
            continue;
        }
        line.x0 = w.ink.width;
        line.x1 = -1;
        for (int label : line.parts) {
            const Box &box = w.components.parts[label].box;
            line.x0 = std::min(line.x0, box.x);
            line.x1 = std::max(line.x1, box.x + box.width - 1);
        }
        // In this order, since FitBaseline works from the columns that Columns fills.
        Columns(w, line);
        FitBaseline(line);
    }
}

// Records the highest and lowest letter ink in each column of the line. x0 and x1 must already
// span the parts, since they size the arrays. A column with nothing but specks keeps its -1.
void Columns(const Work &w, LineWork &line) {
    const int n = line.x1 - line.x0 + 1;
    line.bottom.assign(n, -1);
    line.top.assign(n, -1);
    for (int label : line.parts) {
        if (!w.letterPart[label]) {
            continue;
        }
        for (int r : w.components.parts[label].runs) {
            const Run &run = w.components.runs[r];
            for (int x = run.x0; x <= run.x1; ++x) {
                int &b = line.bottom[x - line.x0];
                int &t = line.top[x - line.x0];
                b = std::max(b, run.y);
                // The highest ink needs the test for -1, which would win any minimum; for the
                // lowest ink, -1 loses to a real row by itself.
                t = t < 0 ? run.y : std::min(t, run.y);
            }
        }
    }
}

// Needs the columns filled first. Samples the baseline stretch by stretch, drops the strays, fits
// a line, and then measures x-height and shape against the result. It returns with the baseline
// still empty when no column or no stretch has enough ink.
void FitBaseline(LineWork &line) {
    std::vector<double> extents;
    for (std::size_t i = 0; i < line.bottom.size(); ++i) {
        if (line.bottom[i] >= 0) {
            extents.push_back(line.bottom[i] - line.top[i] + 1);
        }
    }
    if (extents.empty()) {
        return;
    }
    // A first guess at the x-height, from the median height of ink in a column. The steps and
    // tolerances below need a scale before the baseline that the true x-height is measured from
    // exists.
    const double roughXh = std::max(3.0, Quantile(extents, 0.5));
    const int step = std::max(4, int(kLimits.baselineStepXh * roughXh));
    std::vector<Point> points;
    for (int from = 0; from < int(line.bottom.size()); from += step) {
        std::vector<double> bottoms;
        double xs = 0;
        for (int i = from; i < std::min<int>(from + step, int(line.bottom.size())); ++i) {
            if (line.bottom[i] >= 0) {
                bottoms.push_back(line.bottom[i]);
                xs += line.x0 + i;
            }
        }
        // Ink in fewer than a quarter of the columns is too little for a sample: with a step of
        // 20, 4 columns are refused and 5 are enough. This also keeps the division below from
        // meeting an empty stretch.
        if (int(bottoms.size()) * 4 < step) {
            continue;
        }
        // Takes the row where the bottoms crowd rather than their mean, so a few columns of a
        // descender do not pull the point down.
        points.push_back(
            Point{xs / bottoms.size(), Densest(bottoms, kLimits.baselineModeXh * roughXh)});
    }
    if (points.empty()) {
        return;
    }
    // A stretch whose point strays from its neighbours' (a descender's
    // loop, a capital, a gap between words) is no part of the baseline; a
    // wave or an arch changes slowly from stretch to stretch.
    // Gross strays (another line's word, a descender's loop) go first, so
    // that they do not hide the lesser ones.
    for (double limit : {kLimits.baselineGrossStrayXh, kLimits.baselineStrayXh}) {
        if (points.size() < 5) {
            break;
        }
        std::vector<Point> kept;
        for (std::size_t i = 0; i < points.size(); ++i) {
            std::vector<double> around;
            // Itself and three either side: a run of up to three strays is
            // outvoted, and a crest of a wave is not.
            for (std::size_t j = i >= 3 ? i - 3 : 0; j < std::min(points.size(), i + 4); ++j) {
                around.push_back(points[j].y);
            }
            if (std::abs(points[i].y - Quantile(around, 0.5)) <= limit * roughXh) {
                kept.push_back(points[i]);
            }
        }
        // A pass counts only if at least two thirds of the points survive: of 9, keeping 6 is
        // accepted, while keeping 5 leaves the points as they were.
        if (kept.size() * 3 >= points.size() * 2) {
            points = std::move(kept);
        }
    }
    const Fit fit = FitLine(points);
    // Must be set, with the slope and intercept, before the heights are measured, because
    // BaselineAt reads them.
    line.baseline = points;
    line.slope = fit.slope;
    line.intercept = fit.intercept;

    std::vector<double> heights;
    for (std::size_t i = 0; i < line.top.size(); ++i) {
        if (line.top[i] >= 0) {
            // Counts both end rows: a baseline at 100 and a top at 91 make a height of 10. Columns
            // that barely rise above the baseline say little about letters and are left out below.
            const double h = line.BaselineAt(line.x0 + double(i)) - line.top[i] + 1;
            if (h > kLimits.xHeightMinColumn * roughXh) {
                heights.push_back(h);
            }
        }
    }
    line.xHeight = heights.empty() ? roughXh : Quantile(heights, kLimits.xHeightQuantile);

    const double length = line.x1 - line.x0 + 1;
    if (points.size() >= 5 && length >= kLimits.minShapeLengthXh * line.xHeight) {
        line.shapeMeasured = true;
        const double straight = FitLine(points).rms;
        const double parabola = FitParabola(points);

        // The limits follow the x-height, so large and small writing are judged alike. Straight is
        // tried first; a bend counts as an arch only if a parabola explains most of it, and what
        // is left is a wave.
        if (straight < kLimits.straightRmsXh * line.xHeight) {
            line.shape = LineShape::Straight;
        } else if (parabola < kLimits.archedResidualPart * straight) {
            line.shape = LineShape::Arched;
        } else {
            line.shape = LineShape::Wavy;
        }
    }
}

// Near-vertical strokes: chains of narrow runs, one under the next with no
// fork, that keep to a straight line.
void FindStrokes(const Work &w, const LineWork &line, std::vector<Stroke> &out,
                 std::vector<double> &weights) {
    // The width a run may have and still be part of a downstroke. Wider runs, such as horizontal
    // strokes, break the chain.
    const double maxRun = std::max(2.0, kLimits.strokeMaxRunWidths * w.strokeWidth);
    const double minHeight =
        std::max(double(kLimits.strokeMinRows), kLimits.strokeMinHeightXh * line.xHeight);
    std::vector<bool> inLine(w.components.parts.size(), false);
    for (int label : line.parts) {
        inLine[label] = w.letterPart[label];
    }
    // One middle for each row, from the top down and without gaps, so the number of middles is
    // also the height in rows.
    struct Chain {
        std::vector<Point> mids;
    };
    std::vector<Chain> open;
    std::vector<int> previous; // runs of the row above, with their chain
    std::vector<int> previousChain;
    // Rows grow downwards, hence the minus: a line that rises to the right has a negative slope
    // and a positive direction.
    const double direction = -std::atan(line.slope) * kDeg;
    // Judges a finished chain and either adds a stroke with its height as weight or drops it as
    // too short or too crooked.
    auto close = [&](Chain &chain) {
        if (chain.mids.size() < minHeight) {
            return;
        }
        // x as a line in y.
        std::vector<Point> swapped;
        for (const Point &p : chain.mids) {
            swapped.push_back(Point{p.y, p.x});
        }
        const Fit fit = FitLine(swapped);
        const double length = chain.mids.size() * std::sqrt(1 + fit.slope * fit.slope);
        // Half a pixel is allowed at any length, since the middles of runs move in half-pixel
        // steps; the rest of the allowance grows with the stroke.
        if (fit.rms > 0.5 + kLimits.strokeStraightness * length) {
            return;
        }
        // The fitted slope is dx for each row downwards. An upright stroke gives atan2(1, 0) = 90
        // degrees; one leaning right, with a slope of -0.5, gives about 63. The line's own
        // direction is then taken off, so the slant is relative to the writing.
        const double image = std::atan2(1.0, -fit.slope) * kDeg;
        const double y0 = chain.mids.back().y;
        const double y1 = chain.mids.front().y;
        out.push_back(Stroke{Point{fit.At(y0), y0}, Point{fit.At(y1), y1}, image - direction});
        weights.push_back(double(chain.mids.size()));
    };
    int y0 = w.ink.height;
    int y1 = -1;
    for (int label : line.parts) {
        const Box &b = w.components.parts[label].box;
        y0 = std::min(y0, b.y);
        y1 = std::max(y1, b.y + b.height - 1);
    }
    for (int y = y0; y <= y1; ++y) {
        std::vector<int> current;
        for (int r = w.components.rowStart[y]; r < w.components.rowStart[y + 1]; ++r) {
            const Run &run = w.components.runs[r];
            if (inLine[run.label] && run.x1 >= line.x0 && run.x0 <= line.x1) {
                current.push_back(r);
            }
        }
        std::vector<int> currentChain(current.size(), -1);
        std::vector<int> overlapsAbove(current.size(), 0);
        std::vector<int> overlapsBelow(previous.size(), 0);
        std::vector<int> partner(current.size(), -1);
        for (std::size_t i = 0; i < current.size(); ++i) {
            const Run &run = w.components.runs[current[i]];
            for (std::size_t j = 0; j < previous.size(); ++j) {
                const Run &above = w.components.runs[previous[j]];
                // The added pixel lets runs that touch only at a corner count as overlapping: 5..7
                // above 8..9 does.
                if (above.x0 <= run.x1 + 1 && run.x0 <= above.x1 + 1) {
                    ++overlapsAbove[i];
                    ++overlapsBelow[j];
                    // Holds the last overlapping run, so it has a meaning only where overlapsAbove
                    // is exactly 1, which is tested first below.
                    partner[i] = int(j);
                }
            }
        }
        std::vector<bool> continued(previous.size(), false);
        for (std::size_t i = 0; i < current.size(); ++i) {
            const Run &run = w.components.runs[current[i]];
            const bool narrow = run.x1 - run.x0 + 1 <= maxRun;
            // A wide run keeps the chain -1. The chain above it is therefore closed, and a narrow
            // run below it starts a new one.
            if (!narrow) {
                continue;
            }
            const Point mid{(run.x0 + run.x1) / 2.0, double(y)};
            // A chain goes on only one to one. Where a stroke forks or two meet, the chains above
            // end and new ones begin, so a stroke does not run on into a join.
            if (overlapsAbove[i] == 1 && overlapsBelow[partner[i]] == 1 &&
                previousChain[partner[i]] >= 0) {
                const int c = previousChain[partner[i]];
                open[c].mids.push_back(mid);
                currentChain[i] = c;
                continued[partner[i]] = true;
            } else {
                currentChain[i] = int(open.size());
                open.push_back(Chain{{mid}});
            }
        }
        for (std::size_t j = 0; j < previous.size(); ++j) {
            if (previousChain[j] >= 0 && !continued[j]) {
                close(open[previousChain[j]]);
                // The middles are released but the slot stays, because the chains are known by
                // their index in open.
                open[previousChain[j]].mids.clear();
            }
        }
        previous = std::move(current);
        previousChain = std::move(currentChain);
    }
    // Chains that reach the line's last row have no further row to close them.
    for (std::size_t j = 0; j < previous.size(); ++j) {
        if (previousChain[j] >= 0) {
            close(open[previousChain[j]]);
        }
    }
}

// Cuts the line's letter parts into words at wide gaps and estimates the letters from the parts'
// widths. The letters are not recognised, so the counts are estimates.
void FindWords(const Work &w, const LineWork &line, std::vector<Word> &words) {
    std::vector<int> parts;
    for (int label : line.parts) {
        if (w.letterPart[label] &&
            w.components.parts[label].box.height >= kLimits.letterMinHeight * line.xHeight) {
            parts.push_back(label);
        }
    }
    std::sort(parts.begin(), parts.end(), [&](int a, int b) {
        return w.components.parts[a].box.x < w.components.parts[b].box.x;
    });
    const double gap = kLimits.wordGapXh * line.xHeight;
    const double pitch = kLimits.letterPitchXh * line.xHeight;
    std::size_t i = 0;
    while (i < parts.size()) {
        Word word;
        const Box &first = w.components.parts[parts[i]].box;
        int left = first.x;
        int right = first.x + first.width - 1;
        int top = first.y;
        int bottom = first.y + first.height - 1;
        std::size_t j = i;
        while (j < parts.size()) {
            const Box &b = w.components.parts[parts[j]].box;
            // right is the furthest edge so far, not the last part's, so a small part under a long
            // stroke opens no gap.
            if (j > i && b.x - right > gap) {
                break;
            }
            left = std::min(left, b.x);
            right = std::max(right, b.x + b.width - 1);
            top = std::min(top, b.y);
            bottom = std::max(bottom, b.y + b.height - 1);
            // A connected part is taken to be as many letters as its width holds: 58 pixels at a
            // pitch of 20 are 3 letters, 2 of them joined to the one before, with joins marked at
            // a third and two thirds of the width.
            const int letters = std::max(1, int(std::lround(b.width / pitch)));
            word.letters += letters;
            word.joinedLetters += letters - 1;
            for (int k = 1; k < letters; ++k) {
                const double x = b.x + b.width * double(k) / letters;
                word.joins.push_back(Point{x, line.BaselineAt(x)});
            }
            ++j;
        }
        word.bounds = Box{left, top, right - left + 1, bottom - top + 1};
        // Letters' heights along the word, one a letter's width, as a
        // robust straight trend over the word's length.
        if (word.letters >= kLimits.trendMinLetters) {
            std::vector<Point> heights;
            const int stepPx = std::max(2, int(pitch));
            for (int x = left; x + stepPx / 2 <= right; x += stepPx) {
                int highest = -1;
                for (int c = x; c < std::min(right + 1, x + stepPx); ++c) {
                    const int t = line.top[c - line.x0];
                    // A smaller row is higher on the page, and -1 marks a column without letter
                    // ink.
                    if (t >= 0 && (highest < 0 || t < highest)) {
                        highest = t;
                    }
                }
                if (highest >= 0) {
                    const double mid = x + stepPx / 2.0;
                    heights.push_back(Point{mid, line.BaselineAt(mid) - highest + 1});
                }
            }
            std::vector<double> hs;
            for (const Point &p : heights) {
                hs.push_back(p.y);
            }
            const double typical = Quantile(hs, 0.5);
            // A capital opening the word is no trend of its letters.
            std::size_t first = 0;
            while (first < heights.size() && heights[first].y > kLimits.capitalMinXh * typical) {
                ++first;
            }
            heights.erase(heights.begin(), heights.begin() + std::ptrdiff_t(first));
            // With fewer than three heights left the word keeps its default trend.
            if (heights.size() >= 3) {
                const double slope = TheilSen(heights);
                if (typical > 0) {
                    // The growth over the whole word relative to a typical height: a slope of 0.05
                    // over 200 pixels, with letters 20 high, gives 0.5. Letters that shrink to the
                    // right give a negative trend.
                    word.heightTrend = slope * (heights.back().x - heights.front().x) / typical;
                }
            }
        }
        words.push_back(word);
        // The first part is accepted without a gap test, so j has moved past i and the loop ends.
        i = j;
    }
}

std::optional<double> CapitalHeight(const Work &w, const LineWork &line, const Word &word) {
    // The word's first letter's height, where it stands well above the
    // x-height.
    const int from = word.bounds.x - line.x0;
    // Searches one x-height of columns from the word's left edge. The word's bounds must still be
    // in working pixels here, as the line's columns are.
    const int to = std::min<int>(int(line.top.size()), from + int(line.xHeight));
    int highest = -1;
    for (int c = std::max(0, from); c < to; ++c) {
        const int t = line.top[c];
        if (t >= 0 && (highest < 0 || t < highest)) {
            highest = t;
        }
    }
    (void)w;
    if (highest < 0) {
        return std::nullopt;
    }
    const double h = line.BaselineAt(word.bounds.x + line.xHeight / 2) - highest + 1;
    if (h < kLimits.capitalMinXh * line.xHeight) {
        return std::nullopt;
    }
    return h;
}

// Takes the picture already reduced; the factor serves to bring the results back to the original's
// pixels.
Measurement MeasureRaster(Raster raster, int factor, const Options &options);

Box Scaled(const Box &b, int f) { return Box{b.x * f, b.y * f, b.width * f, b.height * f}; }
Point Scaled(const Point &p, int f) { return Point{p.x * f, p.y * f}; }

} // namespace

// The pixels meant are those of the picture given to Measure, which is what mmPerPx refers to, not
// those of the reduced raster.
std::optional<double> Millimetres(const Scale &scale, double pixels) {
    if (!scale.mmPerPx) {
        return std::nullopt;
    }
    return *scale.mmPerPx * pixels;
}

Measurement Measure(const GreyImage &image, const Options &options) {
    Measurement m;
    // The sides are checked before they are cast, and the product is taken in size_t so that it
    // does not overflow an int. A buffer longer than needed is accepted.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < std::size_t(image.width) * std::size_t(image.height)) {
        m.failure = Failure::BadImage;
        return m;
    }
    if (image.width < kLimits.minSide || image.height < kLimits.minSide) {
        m.failure = Failure::NoWriting;
        return m;
    }
    const double pixels = double(image.width) * image.height;
    // Rounds up, so a picture even slightly over the limit is halved, and one with four times the
    // limit gets a factor of 2 as well. Smaller pictures keep 1.
    const int factor = std::max(1, int(std::ceil(std::sqrt(pixels / kLimits.maxWorkingPixels))));
    Raster raster = Downscale(image, factor);
    // Passes a copy, because the raster is needed again below to try the picture turned.
    Measurement found = MeasureRaster(raster, factor, options);
    if (found.failure == Failure::NoWriting) {
        // Writing that runs up or down the picture (a photo taken on its
        // side) shows its lines across the columns instead.
        Raster turned;
        // Exchanges rows and columns, which also mirrors the writing. That does not matter here,
        // since lines stay lines and nothing but the success of this second attempt is used.
        turned.width = raster.height;
        turned.height = raster.width;
        turned.pixels.resize(raster.pixels.size());
        for (int y = 0; y < raster.height; ++y) {
            for (int x = 0; x < raster.width; ++x) {
                turned.pixels[std::size_t(x) * turned.width + y] = raster.At(x, y);
            }
        }
        if (MeasureRaster(std::move(turned), factor, options).failure == Failure::None) {
            found.failure = Failure::Sideways;
        }
    }
    return found;
}

namespace {

// Runs the stages in order on one raster. Each check that fails returns at once with NoWriting, so
// the later stages can count on ink and letter parts being there.
Measurement MeasureRaster(Raster raster, int factor, const Options &options) {
    Measurement m;
    m.workingFactor = factor;
    Work w;
    w.raster = std::move(raster);
    double noise = NoiseSigma(w.raster);
    if (noise > kLimits.noiseToSmooth) {
        w.unsmoothed = w.raster;
        Smooth(w.raster);
        // Measured again, because the floor for faint marks below must follow the noise that is
        // left after smoothing.
        noise = NoiseSigma(w.raster);
    }
    const int shorter = std::min(w.raster.width, w.raster.height);
    // Setting the last bit makes the window odd, so that it has a centre pixel: 40 becomes 41.
    const int window =
        std::max(kLimits.sauvolaWindowMin, int(shorter * kLimits.sauvolaWindowPart)) | 1;
    Bits faint;
    w.ink = Threshold(w.raster, window, kLimits.sauvolaK, kLimits.sauvolaRange, kLimits.minContrast,
                      std::max(kLimits.faintContrast, 3 * noise), &faint);

    // Both directions are sought in the faint mask before either is removed from the ink.
    const RuleFamily rows = FindRules(faint, w.raster, false);
    const RuleFamily columns = FindRules(faint, w.raster, true);
    faint = Bits{};
    RemoveRules(w.ink, w.raster, rows);
    RemoveRules(w.ink, w.raster, columns);
    // A pitch above 0 means that a ruling was found. Its tilt is taken off the lines' directions
    // later, so writing is judged against the paper and not against the picture's edge.
    if (rows.pitchPx > 0) {
        m.paperDeg = -std::atan(rows.slope) * kDeg;
    }

    std::size_t inkCount = 0;
    for (std::uint8_t v : w.ink.on) {
        inkCount += v;
    }
    if (double(inkCount) > kLimits.maxInkFraction * double(w.ink.on.size()) || inkCount == 0) {
        m.failure = Failure::NoWriting;
        return m;
    }

    // Must come after the rules are removed, since a rule running through the words would connect
    // them into one part.
    w.components = Label(w.ink);
    w.distance = InkDistance(w.ink);
    const PaperLevel paper(w.Grey(), w.ink, std::max(16, window));
    std::vector<double> darkness;
    // StrokeWidth can return 0; the floor of 1 keeps the limits that scale with the width, and the
    // ratios, meaningful.
    w.strokeWidth = std::max(1.0, StrokeWidth(w, &darkness, paper));
    w.darkness = darkness.empty() ? 0 : Quantile(darkness, 0.5);

    // Letters and their parts, against specks; the tallest things on the
    // page (frames, drawings) are no line's.
    const double speck = kLimits.minSpeckStrokeAreas * w.strokeWidth * w.strokeWidth;
    std::vector<double> partHeights;
    w.letterPart.assign(w.components.parts.size(), false);
    for (std::size_t i = 0; i < w.components.parts.size(); ++i) {
        const Component &part = w.components.parts[i];
        // The area limit grows with the square of the stroke's width and the height limit with the
        // width itself, so both hold for thin and thick pens.
        if (part.area >= std::max(4.0, speck) &&
            part.box.height >= kLimits.letterMinStrokeHeights * w.strokeWidth) {
            w.letterPart[i] = true;
            partHeights.push_back(part.box.height);
        }
    }
    if (int(partHeights.size()) < 1) {
        m.failure = Failure::NoWriting;
        return m;
    }
    // The median needs the heights of the accepted parts first, which is why the overly tall ones
    // are struck out in a second pass.
    const double partHeight = Quantile(partHeights, 0.5);
    for (std::size_t i = 0; i < w.components.parts.size(); ++i) {
        if (w.components.parts[i].box.height > kLimits.maxComponentParts * partHeight) {
            w.letterPart[i] = false;
        }
    }

    const double slope = LineSlope(w);
    FindLines(w, slope, partHeight);

    std::vector<Stroke> strokes;
    std::vector<double> strokeWeights;
    std::vector<double> directions;
    std::vector<double> xHeights;
    std::vector<double> xHeightWeights;
    std::vector<double> capitals;
    int shapes[3] = {0, 0, 0};
    int shaped = 0;
    int letters = 0;
    int joinable = 0;
    int joined = 0;
    const double tilt = m.paperDeg.value_or(0);
    // A separate loop: Reassign compares parts with the baselines of the other lines, so these
    // must exist before it runs.
    for (LineWork &line : w.lines) {
        Columns(w, line);
        FitBaseline(line);
    }
    Reassign(w);
    for (LineWork &line : w.lines) {
        if (line.baseline.empty()) {
            continue;
        }
        FindStrokes(w, line, strokes, strokeWeights);
        std::vector<Word> words;
        FindWords(w, line, words);

        TextLine out;
        int top = w.ink.height;
        int bottom = -1;
        for (int label : line.parts) {
            const Box &b = w.components.parts[label].box;
            top = std::min(top, b.y);
            bottom = std::max(bottom, b.y + b.height - 1);
        }
        out.bounds = Scaled(Box{line.x0, top, line.x1 - line.x0 + 1, bottom - top + 1}, factor);
        for (const Point &p : line.baseline) {
            out.baseline.push_back(Scaled(p, factor));
        }
        // For writing that rises 3 degrees in the picture on paper tilted by 1, the direction is
        // 2. Without rules on the paper the tilt is 0.
        out.directionDeg = -std::atan(line.slope) * kDeg - tilt;
        out.shape = line.shape;
        out.shapeMeasured = line.shapeMeasured;
        out.xHeightPx = line.xHeight * factor;
        directions.push_back(out.directionDeg);
        xHeights.push_back(line.xHeight);
        // Weighted by the line's length, so a short last line moves the page's x-height less than
        // a full one.
        xHeightWeights.push_back(line.x1 - line.x0 + 1);
        if (line.shapeMeasured) {
            ++shapes[int(line.shape)];
            ++shaped;
        }
        m.lines.push_back(std::move(out));

        for (Word &word : words) {
            // Has to run before the word's bounds are scaled below, because CapitalHeight uses
            // them to index the line's columns.
            if (auto capital = CapitalHeight(w, line, word)) {
                capitals.push_back(*capital);
            }
            letters += word.letters;
            // A word of n letters has n - 1 places where they could be joined.
            joinable += word.letters - 1;
            joined += word.joinedLetters;
            word.bounds = Scaled(word.bounds, factor);
            for (Point &p : word.joins) {
                p = Scaled(p, factor);
            }
            m.words.push_back(std::move(word));
        }
    }
    // Writing has strokes to show; a few shapes or a frame have hardly any.
    if (m.lines.empty() || letters < kLimits.minLetters ||
        int(strokes.size()) < kLimits.minStrokes) {
        // A fresh result, so that the lines, words and paper tilt gathered so far do not go out
        // with a failure.
        Measurement none;
        none.failure = Failure::NoWriting;
        none.workingFactor = factor;
        return none;
    }

    m.baselineDeg = Quantile(directions, 0.5);
    const double xHeight = WeightedQuantile(xHeights, xHeightWeights, 0.5);
    m.xHeightPx = xHeight * factor;
    if (shaped > 0) {
        // The shape with the most votes; on a tie the first in the enumeration wins. This relies
        // on LineShape's values being 0, 1 and 2, as they index shapes.
        m.lineShape = LineShape(std::max_element(shapes, shapes + 3) - shapes);
    }
    if (!capitals.empty()) {
        // Words that open with an ascender stand among the capitals, a little
        // lower: the upper quartile leans to the capitals.
        m.capitalHeightPx = Quantile(capitals, kLimits.capitalQuantile) * factor;
    }
    m.stroke.widthPx = w.strokeWidth * factor;
    m.stroke.darkness = w.darkness;
    // Both lengths are in working pixels, so the factor cancels out.
    m.stroke.ratioToXHeight = xHeight > 0 ? w.strokeWidth / xHeight : 0;
    m.connectedRatio = joinable > 0 ? double(joined) / joinable : 0;

    if (int(strokes.size()) >= kLimits.minStrokes) {
        std::vector<double> angles;
        for (const Stroke &s : strokes) {
            angles.push_back(s.angleDeg);
        }
        Slant slant;
        // Downstrokes agree with each other; joins and upstrokes lean further
        // right and spread. The slant is where the strokes crowd most.
        slant.angleDeg = WeightedDensest(angles, strokeWeights, kLimits.slantModeDeg);
        // For a normal distribution the quartiles lie 1.349 standard deviations apart, so this
        // estimates the deviation without being led by outliers: quartiles at 60 and 73.49 degrees
        // give 10.
        slant.spreadDeg = (WeightedQuantile(angles, strokeWeights, 0.75) -
                           WeightedQuantile(angles, strokeWeights, 0.25)) /
                          1.349;
        // The end points go back to the picture's pixels; the angles do not change with scale.
        for (Stroke &s : strokes) {
            s.bottom = Scaled(s.bottom, factor);
            s.top = Scaled(s.top, factor);
        }
        slant.strokes = std::move(strokes);
        m.slant = std::move(slant);
    }

    // The scale: what the caller knows, then what the user marked, then
    // what the paper shows.
    if (options.mmPerPx && *options.mmPerPx > 0) {
        // Taken as it stands, without the factor, as it is already for the picture's own pixels.
        m.scale.mmPerPx = options.mmPerPx;
        m.scale.source = ScaleSource::Given;
    } else if (options.knownLength && options.knownLength->millimetres > 0 &&
               std::hypot(options.knownLength->to.x - options.knownLength->from.x,
                          options.knownLength->to.y - options.knownLength->from.y) > 0) {
        const KnownLength &k = *options.knownLength;
        // 50 millimetres marked over 200 pixels give 0.25. The condition above has ruled out a
        // mark of no length, which would divide by zero.
        m.scale.mmPerPx = k.millimetres / std::hypot(k.to.x - k.from.x, k.to.y - k.from.y);
        m.scale.source = ScaleSource::UserMarked;
    } else {
        m.scale = PaperScale(rows, columns);
        // The rules were found in working pixels: at a factor of 2, 0.2 millimetres a pixel become
        // 0.1, and a pitch of 25 pixels becomes 50.
        if (m.scale.mmPerPx) {
            *m.scale.mmPerPx /= factor;
            m.scale.pitchPx *= factor;
        }
    }
    // The ruling's pitch is reported even when the scale itself came from the caller or the user.
    if (m.scale.source == ScaleSource::Given || m.scale.source == ScaleSource::UserMarked) {
        const Scale paperScale = PaperScale(rows, columns);
        m.scale.pitchPx = paperScale.pitchPx * factor;
    }

    // Comes last, because it works from the finished measurement together with the votes for the
    // shapes.
    m.suggestions = Suggest(m, shapes, shaped);
    return m;
}

} // namespace

} // namespace pocherkon::measure
