// How well and how fast a handwriting sample is measured, on the generated
// corpus with known truth: each measurement's error per kind of photo
// damage, and the time per picture on one core.
//
//   measure_bench [--count N] [--width W --height H] [--px-per-mm D]
//                 [--family NAME] [--repeat R] [--dump DIR] [--verbose]
//
// N samples of each family per damage (default 6) at W x H (default
// 1600 x 1250, two megapixels); each measured R times, the fastest counted.
#include "corpus.h"
#include "measure.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace pocherkon::measure;

// Draws each case of the corpus, times Measure on it and files the errors against the known truth
// in the Row of that kind of damage. A trait is scored only on samples that put it to the test, so
// the lists and shares of one Row differ in length. A failed measurement leaves just its time and
// a count. After the last case the rows are printed in the order their damage was first met, then
// pooled into a row for the damaged samples and one for all. Quantile and Share give NAN where
// nothing was scored, so that an empty column does not pass for a zero.
double Quantile(std::vector<double> v, double q) {
    if (v.empty()) {
        return NAN;
    }
    std::sort(v.begin(), v.end());
    // A fractional rank, filled in between neighbours: four values at q = 0.9 give 2.7, so the
    // third value plus 0.7 of the step to the fourth.
    const double at = q * double(v.size() - 1);
    const std::size_t i = std::size_t(at);
    // q = 1 or a single value lands on the last element, which has no neighbour above it.
    if (i + 1 >= v.size()) {
        return v.back();
    }
    return v[i] + (at - double(i)) * (v[i + 1] - v[i]);
}

struct Share {
    int right = 0;
    int total = 0;
    void Add(bool ok) {
        right += ok ? 1 : 0;
        ++total;
    }
    double Percent() const { return total ? 100.0 * right / total : NAN; }
};

// Slant and baseline hold errors in degrees; xHeight, stroke, scale and capital hold errors in
// percent of the truth; ms holds times scaled to two megapixels.
struct Row {
    std::vector<double> slant;
    std::vector<double> baseline;
    std::vector<double> xHeight;
    std::vector<double> stroke;
    std::vector<double> scale;
    std::vector<double> capital;
    std::vector<double> ms;
    Share shape;
    Share joins;
    Share slantOption;
    Share mixed;
    Share trend;
    Share lines;
    int failed = 0;
};

// Both limits belong to the middle option: 67.5 and 107.5 give 1, 60 gives 0 and 110 gives 2.
int SlantOption(double deg) { return deg < 67.5 ? 0 : deg > 107.5 ? 2 : 1; }

// The first suggestion of the group counts. With none the answer is -1, which equals no true
// option, so a missing suggestion is scored as wrong.
int Suggested(const Measurement &m, const char *group) {
    for (const Suggestion &s : m.suggestions) {
        if (s.group == group) {
            return s.option;
        }
    }
    return -1;
}

const char *ShapeName(LineShape s) {
    return s == LineShape::Straight ? "straight" : s == LineShape::Wavy ? "wavy" : "arched";
}

// The columns follow the two heading lines printed at the end of main; change them together.
// Quantile 1 is the maximum.
void Print(const std::string &name, const Row &r) {
    std::printf(
        "%-7s %5.1f %5.1f %5.1f | %5.2f %5.2f | %5.0f%% %5.0f%% %5.0f%% %5.0f%% | %5.1f%% %5.1f%% "
        "| %5.1f%% %5.1f%% %5.1f%% | %5.0f%% %5.0f%% | %4d | %5.0f %5.0f\n",
        name.c_str(), Quantile(r.slant, 0.5), Quantile(r.slant, 0.9), Quantile(r.slant, 1),
        Quantile(r.baseline, 0.5), Quantile(r.baseline, 0.9), r.shape.Percent(), r.joins.Percent(),
        r.slantOption.Percent(), r.mixed.Percent(), Quantile(r.scale, 0.5), Quantile(r.scale, 1),
        Quantile(r.xHeight, 0.5), Quantile(r.stroke, 0.5), Quantile(r.capital, 0.5),
        r.trend.Percent(), r.lines.Percent(), r.failed, Quantile(r.ms, 0.5), Quantile(r.ms, 1));
}

// Pools the raw values and counts, not the finished figures, so every sample weighs the same: 3
// right of 4 and 1 of 2 make 4 of 6, 66.7%, not the mean of 75% and 50%.
void Merge(Row &into, const Row &r) {
    auto cat = [](std::vector<double> &a, const std::vector<double> &b) {
        a.insert(a.end(), b.begin(), b.end());
    };
    cat(into.slant, r.slant);
    cat(into.baseline, r.baseline);
    cat(into.xHeight, r.xHeight);
    cat(into.stroke, r.stroke);
    cat(into.scale, r.scale);
    cat(into.capital, r.capital);
    cat(into.ms, r.ms);
    for (auto [a, b] :
         {std::pair{&into.shape, &r.shape}, std::pair{&into.joins, &r.joins},
          std::pair{&into.slantOption, &r.slantOption}, std::pair{&into.mixed, &r.mixed},
          std::pair{&into.trend, &r.trend}, std::pair{&into.lines, &r.lines}}) {
        a->right += b->right;
        a->total += b->total;
    }
    into.failed += r.failed;
}

} // namespace

int main(int argc, char **argv) {
    int count = 6;
    int width = 1600;
    int height = 1250;
    double pxPerMm = 8;
    bool verbose = false;
    std::string only;
    std::string dump;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps i past the value, so that the loop does not read it as an option.
        auto next = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--count") {
            count = std::atoi(next());
        } else if (a == "--width") {
            width = std::atoi(next());
        } else if (a == "--height") {
            height = std::atoi(next());
        } else if (a == "--px-per-mm") {
            pxPerMm = std::atof(next());
        } else if (a == "--verbose") {
            verbose = true;
        } else if (a == "--family") {
            only = next();
        } else if (a == "--repeat") {
            // At least one run: with none, m would stay unmeasured and the time at its starting
            // 1e9.
            repeat = std::max(1, std::atoi(next()));
        } else if (a == "--dump") {
            dump = next();
        } else {
            std::fprintf(stderr,
                         "usage: %s [--count N] [--width W] [--height H] [--px-per-mm D] "
                         "[--family NAME] [--repeat R] [--dump DIR] [--verbose]\n",
                         argv[0]);
            return 2;
        }
    }

    std::map<std::string, Row> rows;
    // The map sorts by name; this keeps the order in which the kinds of damage came.
    std::vector<std::string> order;
    for (const corpus::Case &c : corpus::Cases(count, width, height, pxPerMm)) {
        if (!only.empty() && c.family != only) {
            continue;
        }
        const corpus::Sample sample = corpus::Generate(c.spec);
        if (!dump.empty()) {
            // Each sample as a PGM, to look at.
            const std::string path =
                dump + "/" + c.family + "-" + c.damage + "-" + std::to_string(c.spec.seed) + ".pgm";
            if (FILE *f = std::fopen(path.c_str(), "wb")) {
                std::fprintf(f, "P5\n%d %d\n255\n", sample.width, sample.height);
                std::fwrite(sample.pixels.data(), 1, sample.pixels.size(), f);
                std::fclose(f);
            }
        }
        // The fastest of the repeats: the least the machine's other work
        // added.
        Measurement m;
        double ms = 1e9;
        for (int k = 0; k < repeat; ++k) {
            const auto start = std::chrono::steady_clock::now();
            // Only the time is the best of the repeats; the measurement kept is the last one.
            m = Measure(sample.Image());
            ms = std::min(ms, std::chrono::duration<double, std::milli>(
                                  std::chrono::steady_clock::now() - start)
                                  .count());
        }
        // Asked before rows[c.damage] below, which would insert the key and make every kind look
        // known.
        if (rows.find(c.damage) == rows.end()) {
            order.push_back(c.damage);
        }
        Row &r = rows[c.damage];
        const corpus::Truth &t = sample.truth;
        // Scaled to two million pixels: 1600 x 1250 stays as it is, 800 x 625 counts four times.
        // It comes before the failure check, so failed samples count in the times.
        r.ms.push_back(ms * 2e6 / (double(width) * height));
        if (m.failure != Failure::None) {
            ++r.failed;
            if (verbose) {
                std::printf("%s/%s seed %u: failed\n", c.family.c_str(), c.damage.c_str(),
                            c.spec.seed);
            }
            continue;
        }
        // No slant found counts as 90 degrees off, so a miss shows in the figures and is not left
        // out.
        const double slantError = m.slant ? std::abs(m.slant->angleDeg - t.slantDeg) : 90;
        if (!t.mixedSlant) {
            r.slant.push_back(slantError);
            // Within 8 degrees of a limit a small error would flip the option, so such samples are
            // not scored: 72 is left out, 80 is counted.
            if (std::abs(t.slantDeg - 67.5) >= 8 && std::abs(t.slantDeg - 107.5) >= 8) {
                r.slantOption.Add(Suggested(m, "RG3") == SlantOption(t.slantDeg));
            }
        } else {
            // Words' slants spread evenly over twice the spread: their
            // quartiles' distance over 1.349 is 0.74 of it.
            const double spread = 0.741 * c.spec.wordSlantSpreadDeg;
            // The limit of 20 falls at a word spread of about 27 degrees: 30 gives 22.2 and option
            // 4, 25 gives 18.5 and option 3.
            r.mixed.Add(Suggested(m, "RG3") == (spread >= 20 ? 4 : 3));
        }
        r.baseline.push_back(std::abs(m.baselineDeg - t.baselineDeg));
        // A signature may be taken as a line of its own, so with one both the true count and one
        // more are right.
        r.lines.Add(int(m.lines.size()) == t.lines ||
                    (c.spec.signature && int(m.lines.size()) == t.lines + 1));
        if (c.family == "lines" || c.family == "slant") {
            r.shape.Add(m.lineShape == t.shape);
        }
        if (c.family == "joins") {
            // Only the side of one half matters: 0.6 against a true 0.9 is right, 0.45 against
            // 0.55 is wrong. Exactly 0.5 falls on the lower side.
            r.joins.Add((m.connectedRatio > 0.5) == (t.connectedRatio > 0.5));
        }
        if (t.paper == corpus::Paper::Squared) {
            // A scale not found counts as 100% off.
            r.scale.push_back(m.scale.mmPerPx ? 100 * std::abs(*m.scale.mmPerPx / t.mmPerPx - 1)
                                              : 100);
        }
        r.xHeight.push_back(100 * std::abs(m.xHeightPx / t.xHeightPx - 1));
        r.stroke.push_back(100 * std::abs(m.stroke.widthPx / t.strokePx - 1));
        if (c.family == "words") {
            // Unlike slant and scale, a capital height not found adds no entry, so the median
            // covers only the samples where one was measured.
            if (m.capitalHeightPx) {
                r.capital.push_back(100 * std::abs(*m.capitalHeightPx / t.capitalPx - 1));
            }
            // Beyond 0.2 either way the trend has an option of its own, 1 for rising values and 2
            // for falling ones; 0.2 itself still gives 0.
            const int truthOption = c.spec.heightTrend > 0.2    ? 1
                                    : c.spec.heightTrend < -0.2 ? 2
                                                                : 0;
            r.trend.Add(Suggested(m, "RG13") == truthOption);
        }
        if (verbose) {
            // Pairs are measured/true, with nan for what was not found; scale is the ratio of the
            // two, 1 being exact. The string made for it lives until printf returns, so its
            // c_str() holds.
            std::printf(
                "%s/%s seed %u: slant %.1f/%.1f spread %.1f strokes %zu base %.2f/%.2f "
                "shape %s/%s lines %zu/%d joins %.2f/%.2f xh %.1f/%.1f stroke %.2f/%.2f "
                "cap %.1f/%.1f scale %s trend",
                c.family.c_str(), c.damage.c_str(), c.spec.seed, m.slant ? m.slant->angleDeg : NAN,
                t.slantDeg, m.slant ? m.slant->spreadDeg : NAN,
                m.slant ? m.slant->strokes.size() : 0, m.baselineDeg, t.baselineDeg,
                ShapeName(m.lineShape), ShapeName(t.shape), m.lines.size(), t.lines,
                m.connectedRatio, t.connectedRatio, m.xHeightPx, t.xHeightPx, m.stroke.widthPx,
                t.strokePx, m.capitalHeightPx.value_or(NAN), t.capitalPx,
                m.scale.mmPerPx ? std::to_string(*m.scale.mmPerPx / t.mmPerPx).c_str() : "-");
            std::vector<double> trends;
            for (const Word &w : m.words) {
                // Words of fewer than four letters are left out of the median printed here; with
                // no longer word it is nan.
                if (w.letters >= 4) {
                    trends.push_back(w.heightTrend);
                }
            }
            std::printf(" %.2f/%.2f |", Quantile(trends, 0.5), t.heightTrend);
            for (const Suggestion &s : m.suggestions) {
                // The group is printed by its length, so it need not end in a zero byte.
                std::printf(" %.*s=%d(%.2f)", int(s.group.size()), s.group.data(), s.option,
                            s.confidence);
            }
            std::printf("\n");
        }
    }

    std::printf("\n%d samples of each family per damage, %dx%d px, about %.0f px/mm\n", count,
                width, height, pxPerMm);
    std::printf(
        "damage  slant error deg   | baseline deg| shape  joins  RG3    mixed  | scale err   "
        "| x-h    stroke capital| RG13   lines  | fail | ms/2MP\n");
    std::printf(
        "        med   p90   max  | med   p90   | right  right  right  right  | med    max  "
        "| med err med err med err| right  right  |      | med   max\n");
    Row all;
    Row damaged;
    for (const std::string &name : order) {
        Print(name, rows[name]);
        Merge(all, rows[name]);
        if (name != "clean") {
            // Clean samples count in the row for all, but not in the one for damaged.
            Merge(damaged, rows[name]);
        }
    }
    Print("damaged", damaged);
    Print("all", all);
    return 0;
}
