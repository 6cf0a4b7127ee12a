#pragma once

// One line of JSON for each sample measured on the terminal, for scripts
// that measure many samples.

#include "measure.h"
#include "sample_file.h"

#include <string>
#include <string_view>

namespace pocherkon::measure {

struct FileReport {
    // The name as given, any bytes: a name that is not UTF-8 is written
    // with U+FFFD for what cannot be read, the lines following the order of
    // the files given so that a script still finds it by its place.
    std::string_view file;
    // Of reading the file; None once it was decoded.
    FileFailure failure = FileFailure::None;
    // The picture as it is shown (turned as its camera said), in its own
    // pixels.
    int width = 0;
    int height = 0;
    // The picture's pixels to one measured pixel, where it was measured
    // scaled down: every length is given in the picture's own pixels.
    double pixelScale = 1;
    // Once decoded: what was measured on it, and by how many degrees
    // clockwise the picture was turned for it, where its lines ran up or
    // down.
    const Measurement *measurement = nullptr;
    int turnedDeg = 0;
};

// What became of the file: the failure to read it, or to find writing on
// it, or None once measured.
FileFailure Outcome(const FileReport &report);

// One JSON object ended by '\n': "file", "ok", and "error" (the failure's
// code) with "message" (its text) when not ok; or the measurements, null
// where they are unknown.
std::string JsonLine(const FileReport &report);

// For standard error: the file and its failure, ended by '\n'; empty once
// measured.
std::string FailureLine(const FileReport &report);

// The text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

} // namespace pocherkon::measure
