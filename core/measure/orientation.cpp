#include "orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace pocherkon::measure {
namespace {

// Each figure with why it is what it is.
struct OrientationLimits {
    // A picture is looked at no larger than this on its long side: bands of
    // lines and gaps are many pixels thick, and a small copy is quick.
    int sampleSide = 400;
    // Paper and ink differ at least this much (of 255) on any page with
    // writing; a blank sheet's shading and a camera's noise stay below.
    int inkContrast = 48;
    // Of the pixels, at least this share is ink on a page with writing
    // (one short word on a photo of a whole sheet holds twice as much);
    // below it the page is empty.
    double inkShare = 0.0001;
    // A pen's strokes are thin: on the small copy their mean thickness
    // stays under this share of its long side even in a close-up of a
    // felt-tip's writing; the patches of a photo of things are far thicker.
    double strokeThickness = 0.02;
    // A row or column is a gap when it holds less ink than this share of the
    // fullest one.
    double gapShare = 0.04;
    // Bands of writing are this much more often broken by gaps one way than
    // the other before the picture is taken to lie on its side; a page the
    // right way up has gaps between its lines, and hardly any down it.
    double gapRatio = 2.0;
    double minGaps = 0.12;
    // The ink's runs across the bands are at most this share of the bands'
    // length: a single line of words the right way up has runs (its words)
    // as long as the line is high, and is not taken for lines on their side.
    double bandThinness = 0.5;
    // At least this many lines before a page's ragged side tells which way
    // up it is; one or two may end anywhere.
    std::size_t linesForMargins = 3;
    // The flush side's spread is under this share of the ragged side's,
    // which is itself at least this share of a line's length: a margin kept
    // by hand wanders by a letter or two, the ragged side by a word.
    double flushRatio = 0.4;
    double raggedShare = 0.02;
    // A paragraph's last line is short (under this share of the lines'
    // length) and starts at the margin (within the flush share below of a
    // line's length); upside down it is the first, ending at the margin.
    double shortLine = 0.75;
    double flushShare = 0.03;
};
constexpr OrientationLimits kLimits;

// The picture shrunk by whole steps to about kLimits.sampleSide, each
// pixel the darkest of those it stands for, so thin ink survives.
OwnedGreyImage Shrunk(const GreyImage &image) {
    const int step = std::max(1, (std::max(image.width, image.height) + kLimits.sampleSide - 1) /
                                     kLimits.sampleSide);
    OwnedGreyImage out;
    out.width = (image.width + step - 1) / step;
    out.height = (image.height + step - 1) / step;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height, 255);
    for (int y = 0; y < image.height; ++y) {
        const auto *row = image.pixels.data() + static_cast<std::size_t>(y) * image.width;
        auto *outRow = out.pixels.data() + static_cast<std::size_t>(y / step) * out.width;
        for (int x = 0; x < image.width; ++x)
            outRow[x / step] = std::min(outRow[x / step], row[x]);
    }
    return out;
}

// The paper's level: the brightest tenth of the picture's histogram.
int PaperLevel(const OwnedGreyImage &image) {
    std::array<std::size_t, 256> histogram{};
    for (const auto p : image.pixels)
        ++histogram[p];
    std::size_t seen = 0;
    const std::size_t tenth = image.pixels.size() / 10;
    for (int level = 255; level > 0; --level) {
        seen += histogram[level];
        if (seen > tenth)
            return level;
    }
    return 0;
}

// Ink: clearly darker than the paper around it. The paper's level is taken
// per tile, since a photo's light falls unevenly.
std::vector<std::uint8_t> Ink(const OwnedGreyImage &image) {
    constexpr int tile = 40;
    std::vector<std::uint8_t> ink(image.pixels.size(), 0);
    for (int ty = 0; ty < image.height; ty += tile)
        for (int tx = 0; tx < image.width; tx += tile) {
            OwnedGreyImage part;
            part.width = std::min(tile, image.width - tx);
            part.height = std::min(tile, image.height - ty);
            for (int y = ty; y < ty + part.height; ++y)
                for (int x = tx; x < tx + part.width; ++x)
                    part.pixels.push_back(
                        image.pixels[static_cast<std::size_t>(y) * image.width + x]);
            const int paper = PaperLevel(part);
            for (int y = ty; y < ty + part.height; ++y)
                for (int x = tx; x < tx + part.width; ++x) {
                    const auto at = static_cast<std::size_t>(y) * image.width + x;
                    ink[at] = image.pixels[at] + kLimits.inkContrast < paper ? 1 : 0;
                }
        }
    return ink;
}

struct Profile {
    double gaps = 0;    // share of the inked extent that is gap
    double meanRun = 0; // mean length of the ink's runs
    int extent = 0;     // from the first inked place to the last
};

Profile ProfileOf(const std::vector<int> &counts) {
    Profile p;
    const int fullest = *std::max_element(counts.begin(), counts.end());
    if (fullest == 0)
        return p;
    const auto first = std::find_if(counts.begin(), counts.end(), [](int c) { return c > 0; });
    const auto last = std::find_if(counts.rbegin(), counts.rend(), [](int c) { return c > 0; });
    const auto begin = first - counts.begin();
    const auto end = counts.rend() - last;
    p.extent = static_cast<int>(end - begin);
    int gaps = 0, runs = 0, inRun = 0;
    bool inside = false;
    for (auto i = begin; i < end; ++i) {
        const bool gap = counts[i] < kLimits.gapShare * fullest;
        gaps += gap ? 1 : 0;
        if (!gap) {
            ++inRun;
            if (!inside)
                ++runs;
        }
        inside = !gap;
    }
    p.gaps = p.extent ? static_cast<double>(gaps) / p.extent : 0;
    p.meanRun = runs ? static_cast<double>(inRun) / runs : 0;
    return p;
}

double Spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    for (auto &v : values)
        v = std::abs(v - median);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

OwnedGreyImage Turned(const GreyImage &image, Turn turn) {
    OwnedGreyImage out;
    const bool across = turn == Turn::Quarter || turn == Turn::ThreeQuarters;
    out.width = across ? image.height : image.width;
    out.height = across ? image.width : image.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int nx = x, ny = y;
            switch (turn) {
            case Turn::None:
                break;
            case Turn::Quarter:
                nx = image.height - 1 - y;
                ny = x;
                break;
            case Turn::Half:
                nx = image.width - 1 - x;
                ny = image.height - 1 - y;
                break;
            case Turn::ThreeQuarters:
                nx = y;
                ny = image.width - 1 - x;
                break;
            }
            out.pixels[static_cast<std::size_t>(ny) * out.width + nx] =
                image.pixels[static_cast<std::size_t>(y) * image.width + x];
        }
    return out;
}

bool LooksEmpty(const GreyImage &image) {
    if (image.width <= 0 || image.height <= 0)
        return true;
    const auto small = Shrunk(image);
    const auto ink = Ink(small);
    const auto inked = std::count(ink.begin(), ink.end(), 1);
    return static_cast<double>(inked) < kLimits.inkShare * static_cast<double>(ink.size());
}

bool LooksLikeNoWriting(const GreyImage &image) {
    if (image.width <= 0 || image.height <= 0)
        return false;
    const auto small = Shrunk(image);
    const auto ink = Ink(small);
    std::size_t inked = 0, edges = 0;
    const auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < small.width && y < small.height &&
               ink[static_cast<std::size_t>(y) * small.width + x];
    };
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x) {
            if (!at(x, y))
                continue;
            ++inked;
            if (!at(x - 1, y) || !at(x + 1, y) || !at(x, y - 1) || !at(x, y + 1))
                ++edges;
        }
    if (edges == 0)
        return false;
    // A band's area over half its outline is its thickness.
    const double thickness = 2.0 * static_cast<double>(inked) / static_cast<double>(edges);
    return thickness > kLimits.strokeThickness * std::max(small.width, small.height);
}

bool LinesRunDown(const GreyImage &image) {
    if (image.width <= 0 || image.height <= 0)
        return false;
    const auto small = Shrunk(image);
    const auto ink = Ink(small);
    std::vector<int> rows(small.height, 0), columns(small.width, 0);
    for (int y = 0; y < small.height; ++y)
        for (int x = 0; x < small.width; ++x)
            if (ink[static_cast<std::size_t>(y) * small.width + x]) {
                ++rows[y];
                ++columns[x];
            }
    const auto across = ProfileOf(rows);  // gaps between lines lying across
    const auto down = ProfileOf(columns); // gaps between lines running down
    return down.gaps >= kLimits.minGaps && down.gaps > kLimits.gapRatio * across.gaps &&
           down.meanRun < kLimits.bandThinness * across.extent;
}

bool LooksUpsideDown(const Measurement &measurement) {
    const auto &lines = measurement.lines;
    if (lines.size() < kLimits.linesForMargins)
        return false;
    std::vector<double> lefts, rights, lengths;
    for (const auto &line : lines) {
        lefts.push_back(line.bounds.x);
        rights.push_back(line.bounds.x + line.bounds.width);
        lengths.push_back(line.bounds.width);
    }
    std::sort(lengths.begin(), lengths.end());
    const double length = lengths[lengths.size() / 2];
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double left = median(lefts), right = median(rights);
    const double near = kLimits.flushShare * length;
    const auto endsParagraph = [&](std::size_t i, bool turned) {
        const bool isShort = lines[i].bounds.width < kLimits.shortLine * length;
        return isShort && (turned ? std::abs(rights[i] - right) < near && lefts[i] - left > near
                                  : std::abs(lefts[i] - left) < near && right - rights[i] > near);
    };
    // Lines run top to bottom in the list.
    if (endsParagraph(lines.size() - 1, false))
        return false;
    if (endsParagraph(0, true))
        return true;
    const double ragged = Spread(lefts);
    return ragged >= kLimits.raggedShare * length && Spread(rights) < kLimits.flushRatio * ragged;
}

OrientedMeasurement MeasureUpright(const GreyImage &image, const Options &options) {
    OrientedMeasurement out;
    out.width = image.width;
    out.height = image.height;
    if (LooksEmpty(image)) {
        out.empty = true;
        out.measurement.failure = Failure::NoWriting;
        return out;
    }
    if (LooksLikeNoWriting(image)) {
        out.measurement.failure = Failure::NoWriting;
        return out;
    }
    OwnedGreyImage turned;
    GreyImage upright = image;
    // A length the user marked is on the picture as shown, which is already
    // the right way up.
    if (!options.knownLength && LinesRunDown(image)) {
        turned = Turned(image, Turn::Quarter);
        upright = turned.View();
        out.turn = Turn::Quarter;
    }
    out.measurement = Measure(upright, options);
    // Lines the measuring itself finds running up or down the picture: a
    // quarter turn more.
    if (!options.knownLength && out.measurement.failure == Failure::Sideways) {
        out.turn = out.turn == Turn::Quarter ? Turn::None : Turn::Quarter;
        if (out.turn == Turn::Quarter) {
            turned = Turned(image, Turn::Quarter);
            upright = turned.View();
        } else {
            upright = image;
        }
        out.measurement = Measure(upright, options);
    }
    if (!options.knownLength && out.measurement.failure == Failure::None &&
        LooksUpsideDown(out.measurement)) {
        turned = Turned(image, out.turn == Turn::Quarter ? Turn::ThreeQuarters : Turn::Half);
        out.turn = out.turn == Turn::Quarter ? Turn::ThreeQuarters : Turn::Half;
        upright = turned.View();
        out.measurement = Measure(upright, options);
    }
    out.width = upright.width;
    out.height = upright.height;
    return out;
}

} // namespace pocherkon::measure
