#pragma once

// A sample read from a file to be measured: how large a picture is taken,
// and what can go wrong before and after measuring, in words for the user
// and in codes for scripts.

#include <cstdint>
#include <string>
#include <string_view>

namespace pocherkon::measure {

// The limits on a sample's size, each with its reason.
struct SampleLimits {
    // A common phone photo is measured as taken; a larger one is scaled down
    // to this many pixels first, where handwriting still has strokes several
    // pixels wide and the time per sample stays about a second.
    std::int64_t measuredPixels = 12'000'000;
    // Beyond the largest camera photos (108 MP phones): a header that
    // claims more is refused before anything is decoded, so a forged or
    // absurd file costs neither minutes nor gigabytes.
    std::int64_t filePixels = 120'000'000;
    // What the decoder may allocate at once, in megabytes: a picture of the
    // largest accepted size at four bytes a pixel, for formats that cannot
    // decode straight to a smaller size.
    int decoderMegabytes = 512;
};

inline constexpr SampleLimits kSampleLimits{};

// Why a file was not measured.
enum class FileFailure {
    None,
    Missing,    // no such file
    NoAccess,   // not allowed to read it
    NotAFile,   // a folder, device or pipe
    Unreadable, // reading failed otherwise
    NotAnImage, // no image format recognised
    Damaged,    // an image format, but the picture cannot be decoded
    TooLarge,   // beyond kSampleLimits.filePixels
    NoMemory,   // more than the decoder may hold, or than memory there is
    NoWriting,  // decoded, but no handwriting found on it
    Sideways,   // the writing runs up or down the picture, and turning it did not help
};

// For scripts: "unreadable", "not_image", "damaged", "too_large",
// "no_writing", "sideways"; empty for None. The four ways of not reading a file share
// one code, told apart by the text.
std::string_view FailureCode(FileFailure failure);
// For the user, in Russian, without a full stop; empty for None.
std::string FailureText(FileFailure failure);

} // namespace pocherkon::measure
