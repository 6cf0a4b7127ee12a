#pragma once

// Handwriting samples drawn with known truth: pen paths of cursive-like
// letters laid along lines of a chosen slant, direction and shape, on plain,
// ruled or squared paper, then damaged as a phone photo damages a page.
// The same seed gives the same picture on every platform (the randomness
// and the JPEG-like coding are the corpus's own).

#include "measure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pocherkon::measure::corpus {

enum class Paper { Plain, Ruled, Squared };

struct Damage {
    double light = 0;    // how much darker the far corner is (0 to 1)
    double blurPx = 0;   // Gaussian sigma
    double noise = 0;    // grey levels, one standard deviation
    int jpegQuality = 0; // 0: none; else 1 to 100, as for a JPEG encoder
    double tiltDeg = 0;  // the camera's rotation, positive counterclockwise
};

struct Spec {
    std::uint32_t seed = 1;
    int width = 1600;
    int height = 1200;
    double pxPerMm = 8;
    Paper paper = Paper::Plain;
    int lines = 8;
    double lineSpacingMm = 10;     // plain paper; ruled and squared follow the paper
    double slantDeg = 90;          // from the baseline
    double slantJitterDeg = 2;     // each letter's own
    double wordSlantSpreadDeg = 0; // words' slants alternate this far either side
    double directionDeg = 0;       // positive rising to the right, on the paper
    LineShape shape = LineShape::Straight;
    double shapeXh = 0.7; // wave amplitude or arch height, in x-heights
    double strokeMm = 0.45;
    double xHeightMm = 3.5;
    double capitalMm = 7;
    double joined = 1;       // chance that a letter runs on from the one before
    double heightTrend = 0;  // each word's last letter over its first, less 1
    bool margin = false;     // a margin line down the left
    bool crossedOut = false; // one word struck through
    bool signature = false;  // a large flourish at the bottom
    Damage damage;
};

struct Truth {
    double slantDeg = 90;
    bool mixedSlant = false;
    double baselineDeg = 0; // as the picture should read it (on the paper where ruled)
    LineShape shape = LineShape::Straight;
    double strokePx = 0;
    double xHeightPx = 0;
    double capitalPx = 0;
    double mmPerPx = 0;
    Paper paper = Paper::Plain;
    double connectedRatio = 0; // as drawn
    double heightTrend = 0;    // relative to the word's typical letter
    int lines = 0;
    int letters = 0;
};

struct Sample {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    Truth truth;
    GreyImage Image() const { return GreyImage{width, height, pixels}; }
};

Sample Generate(const Spec &spec);

// A deterministic uniform source, the same everywhere.
class Random {
public:
    explicit Random(std::uint32_t seed);
    double Uniform(); // [0, 1)
    double Uniform(double from, double to) { return from + (to - from) * Uniform(); }
    double Normal(); // mean 0, deviation 1
    int Below(int n) { return int(Uniform() * n); }

private:
    std::uint64_t state_;
};

// Pictures that are not writing: for the measurement to say so.
enum class Other { Empty, Noise, Shapes, Gradient, Checks };
Sample GenerateOther(Other kind, int width, int height, std::uint32_t seed);

// The benchmark's and tests' families of samples, named for the tables.
struct Case {
    std::string family; // what varies: "slant", "lines", "joins", ...
    std::string damage; // "clean", "light", "blur", "noise", "jpeg", "tilt", "all"
    Spec spec;
};
// count samples per family and damage, at the given size.
std::vector<Case> Cases(int count, int width, int height, double pxPerMm);
Damage NamedDamage(const std::string &name);

} // namespace pocherkon::measure::corpus
