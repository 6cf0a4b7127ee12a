#pragma once

// The image-processing steps the measurement is built from: the working
// raster, ink against paper, connected parts, stroke thickness.

#include "measure.h"

#include <cstdint>
#include <vector>

namespace pocherkon::measure::detail {

struct Raster {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// One byte a pixel, 1 for ink.
struct Bits {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> on;
    bool At(int x, int y) const { return on[std::size_t(y) * width + x] != 0; }
    std::uint8_t &Ref(int x, int y) { return on[std::size_t(y) * width + x]; }
};

// The image averaged over factor x factor blocks (1 copies it).
Raster Downscale(const GreyImage &image, int factor);

// The noise's standard deviation in grey levels, read off neighbouring
// pixels' differences (the paper's flat stretches dominate them).
double NoiseSigma(const Raster &raster);

// A 3x3 mean.
void Smooth(Raster &raster);

// Sauvola's local threshold over integral images; window is odd. `faint`,
// where given, gets every pixel at least faintContrast below its window's
// mean: printed rules too light to count as ink still show there.
Bits Threshold(const Raster &raster, int window, double k, double range, double minContrast,
               double faintContrast = 0, Bits *faint = nullptr);

// The paper's brightness around each pixel: the median of each block's
// pixels that are not ink, blocks of `block` pixels, read back per pixel.
class PaperLevel {
public:
    PaperLevel(const Raster &raster, const Bits &ink, int block);
    double At(int x, int y) const;

private:
    int block_ = 1;
    int columns_ = 0;
    int rows_ = 0;
    std::vector<float> level_;
};

// A horizontal run of ink in one row.
struct Run {
    int y = 0;
    int x0 = 0; // first pixel
    int x1 = 0; // last pixel
    int label = -1;
};

struct Component {
    Box box;
    int area = 0;
    std::vector<int> runs; // indices into Components::runs, top to bottom
};

struct Components {
    std::vector<Run> runs;     // row by row, left to right
    std::vector<int> rowStart; // first run of each row; height + 1 entries
    std::vector<Component> parts;
};

// Eight-connected parts of the ink.
Components Label(const Bits &bits);

// Each ink pixel's distance to the paper, in thirds of a pixel (chamfer
// 3-4).
std::vector<std::uint16_t> InkDistance(const Bits &bits);

} // namespace pocherkon::measure::detail
