#pragma once

// Reading a handwriting sample: what a picture of the page can show of the
// questionnaire's traits, with the geometry that shows it, so that the user
// can check every figure against the writing and decide. Pure computation on
// a greyscale raster; nothing here decodes files or keeps the sample.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::measure {

// Row-major, one byte a pixel, 0 black (ink) to 255 white (paper); the rows
// follow each other without padding. The pixels are only read during the
// call.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> pixels; // width * height bytes
};

// In image pixels, x to the right, y downwards.
struct Point {
    double x = 0;
    double y = 0;
};

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum class LineShape { Straight, Wavy, Arched };

// A length the user marked on the sample: two points and what lies between
// them on the paper (one 5 mm square, say).
struct KnownLength {
    Point from;
    Point to;
    double millimetres = 0;
};

struct Options {
    // Millimetres a pixel, where the caller knows it; it wins over what the
    // paper shows.
    std::optional<double> mmPerPx;
    // Wins over the paper too; ignored when mmPerPx is given.
    std::optional<KnownLength> knownLength;
};

struct TextLine {
    Box bounds;
    std::vector<Point> baseline; // left to right
    double directionDeg = 0;     // positive when rising to the right
    LineShape shape = LineShape::Straight;
    // False for a line too short to tell its shape; it then counts for none.
    bool shapeMeasured = false;
    double xHeightPx = 0;
};

// A near-vertical stroke the slant was measured on.
struct Stroke {
    Point bottom;
    Point top;
    double angleDeg = 90; // from the line's baseline, as the slant
};

struct Slant {
    // From the baseline: 90 upright, under 90 leaning right, over 90 left.
    double angleDeg = 90;
    double spreadDeg = 0; // how much the strokes differ (a robust spread)
    std::vector<Stroke> strokes;
};

struct StrokeMeasure {
    // Across the stroke at half the ink's contrast; a photo's blur makes
    // thin lines look wider than the pen drew them.
    double widthPx = 0;
    double darkness = 0;       // 0 paper to 1 black: how dark the ink is
    double ratioToXHeight = 0; // widthPx / x-height
};

enum class ScaleSource { None, Given, UserMarked, SquaredPaper, RuledPaper };

struct Scale {
    std::optional<double> mmPerPx;
    ScaleSource source = ScaleSource::None;
    // The paper's square or line pitch, when found there (squares are taken
    // as 5 mm, ruled lines as 8 mm apart).
    double pitchPx = 0;
};

struct Word {
    Box bounds;
    // Letters are counted from each joined piece's length in x-heights, so
    // both counts are estimates; a letter standing alone counts as one.
    int letters = 0;       // letters counted in the word
    int joinedLetters = 0; // of them, those joined to the one before
    // Where the joins fall on the baseline, spread evenly along each piece
    // (the picture shows that letters run on, not exactly where).
    std::vector<Point> joins;
    // Relative change of the letters' height from the word's start to its
    // end: above 0 growing, below 0 shrinking.
    double heightTrend = 0;
};

// An answer the picture points to, for one group of the questionnaire.
struct Suggestion {
    std::string_view group; // "RG3"
    int option = -1;        // the option's index in that group
    double confidence = 0;  // 0 to 1
};

// NoWriting: an empty page, or a picture of something else. Sideways: the
// writing runs up or down the picture; turned a quarter it would be read.
// BadImage: the raster's sizes do not match its bytes.
enum class Failure { None, NoWriting, BadImage, Sideways };

// All lengths and points are in the given image's pixels, and directions
// are measured against the paper's rules where it has them, else against the
// image's rows.
struct Measurement {
    Failure failure = Failure::None;
    // Pictures beyond a few megapixels are read averaged down by this whole
    // factor (1: read as given); figures are still in the image's pixels.
    int workingFactor = 1;
    // The rules' direction in the image (positive rising to the right),
    // where the paper has steady rules: the camera's tilt.
    std::optional<double> paperDeg;
    std::vector<TextLine> lines;
    double baselineDeg = 0; // of all lines together
    LineShape lineShape = LineShape::Straight;
    std::optional<Slant> slant; // none where too few strokes were found
    StrokeMeasure stroke;
    // Outer edge to outer edge of the ink, as a ruler on the paper reads it.
    double xHeightPx = 0;
    // Words' first letters well above the x-height; none where no word
    // opens with one.
    std::optional<double> capitalHeightPx;
    Scale scale;
    std::vector<Word> words;
    double connectedRatio = 0; // joined letters over all letters after a word's first
    // At most one a group, only for groups the picture speaks to: RG1,
    // RG2, RG3, RG4, RG9 (only with a scale) and RG13.
    std::vector<Suggestion> suggestions;
};

Measurement Measure(const GreyImage &image, const Options &options = {});

// Millimetres of a length in pixels, where the scale is known.
std::optional<double> Millimetres(const Scale &scale, double pixels);

} // namespace pocherkon::measure
