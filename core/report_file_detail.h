#pragma once

// What the platform files of the report writer share.

#include "report_file.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pocherkon::detail {

inline constexpr std::string_view kStreamWriteError = "Stream write error";

inline WriteResult Failure(std::string message) { return WriteResult{false, std::move(message)}; }

// "Cannot create file "<shown path>". <description>", the description
// trimmed of its trailing spaces, line breaks and full stops.
WriteResult CannotCreate(std::string_view shownPath, std::string_view description);

// Writes the encoded report to the file named by an absolute path.
WriteResult WriteFile(const std::filesystem::path &full, std::string_view bytes);

#ifndef _WIN32
// For tests only; the program never sets it. Called before each write to a
// file saved in place, with the write's number within that save (from 1) and
// its size. Returns how many of those bytes the write may take, or a negative
// errno for the write to fail with, as a failing device would.
using InPlaceWriteFault = long (*)(int number, std::size_t size);
extern InPlaceWriteFault gInPlaceWriteFault;
#endif

} // namespace pocherkon::detail
