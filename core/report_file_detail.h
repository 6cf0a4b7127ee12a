#pragma once

// What the platform files of the report writer share.

#include "report_file.h"
#include "report_file_plan.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace pocherkon::detail {

inline constexpr std::string_view kStreamWriteError = "Stream write error";

inline WriteResult Failure(std::string message) { return WriteResult{false, std::move(message)}; }

// "Cannot create file "<shown path>". <description>", the description
// trimmed of its trailing spaces, line breaks and full stops.
WriteResult CannotCreate(std::string_view shownPath, std::string_view description);

// What a caller can change about one save; the program always uses the
// defaults, tests use the rest to stand in for failing hardware.
struct SaveOptions {
    // Called before each write to a file saved in place, with the write's
    // number within that save (from 1) and its size. Returns how many of
    // those bytes the write may take, or a negative number for the write to
    // fail, as a failing or full device would.
    std::function<long(int number, std::size_t size)> inPlaceWriteFault;
    // How long a replacement refused because another program holds the
    // file is tried again before the file is written in place (Windows).
    std::chrono::milliseconds sharingPatience{1500};
    // What the save did, for tests that check the decision was carried out.
    Method *methodUsed = nullptr;
};

// The full entry: WriteReportFile with options.
WriteResult WriteReportFile(std::span<const std::string> lines, const std::filesystem::path &path,
                            const SaveOptions &options);

// Writes the encoded report to the file the path names, relative paths
// taken from the current folder as the system would open them.
WriteResult WriteFile(const std::filesystem::path &path, std::string_view bytes,
                      const SaveOptions &options);

// Temporary files of the writer are named so that one left behind by a
// process that died can be recognised and removed by a later save:
// "<prefix><process id>-<random>".
inline constexpr std::string_view kTemporaryMark = "~pocherkon-";

// The process id in a temporary file's name, or 0 where the name is not
// one of the writer's temporary files.
unsigned long TemporaryOwner(std::string_view name);

} // namespace pocherkon::detail
