#pragma once

// A photo of a page as people take it: on its side, upside down, or of no
// writing at all. What can be told from the ink alone, before and after the
// writing is measured, so that the picture can be put right and the user
// told so.

#include "measure.h"

#include <cstdint>
#include <vector>

namespace pocherkon::measure {

// A raster of its own, for a picture turned about.
struct OwnedGreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    GreyImage View() const { return {width, height, pixels}; }
};

// Clockwise quarter turns.
enum class Turn { None = 0, Quarter = 1, Half = 2, ThreeQuarters = 3 };

OwnedGreyImage Turned(const GreyImage &image, Turn turn);

// Nothing on the page darker than its paper: no ink at all.
bool LooksEmpty(const GreyImage &image);

// The ink lies in broad patches, not in a pen's thin strokes: a photo of
// something other than writing.
bool LooksLikeNoWriting(const GreyImage &image);

// The ink runs in bands down the page rather than across it: the page was
// photographed on its side.
bool LinesRunDown(const GreyImage &image);

// The lines found are flush on their right and ragged on their left, as a
// page of writing is only when it is upside down.
bool LooksUpsideDown(const Measurement &measurement);

// Measures the page the right way up: turned a quarter where its lines run
// down, and half a turn more where it then reads upside down. `turn` says
// how it was turned; the geometry is of the turned picture.
struct OrientedMeasurement {
    Measurement measurement;
    Turn turn = Turn::None;
    bool empty = false;
    int width = 0; // of the picture measured
    int height = 0;
};

OrientedMeasurement MeasureUpright(const GreyImage &image, const Options &options = {});

} // namespace pocherkon::measure
