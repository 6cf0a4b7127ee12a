#pragma once

#include "measure/measure.h"
#include "measure/sample_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pocherkon {

// A sample photo or scan decoded for measuring: turned as its camera said,
// on white where it was transparent, in grey, no larger than
// kSampleLimits.measuredPixels.
struct SampleImage {
    measure::FileFailure failure = measure::FileFailure::None;
    // The picture as it is shown, in its own pixels.
    int width = 0;
    int height = 0;
    // The grey raster measured, and how many of the picture's pixels make
    // one of its pixels.
    int greyWidth = 0;
    int greyHeight = 0;
    double pixelScale = 1;
    std::vector<std::uint8_t> grey;

    measure::GreyImage View() const;
    // The raster turned a quarter clockwise; the picture's size and scale
    // stay as they are.
    void TurnClockwise();
};

// `path` is a file name as the system has it, any bytes. Neither a pipe nor
// a device is read, so nothing waits for a writer.
SampleImage ReadSample(const std::string &path);

} // namespace pocherkon
