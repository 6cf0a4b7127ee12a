#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pocherkon {

struct WriteResult {
    bool ok = true;
    std::string message; // UTF-8; empty on success

    explicit operator bool() const { return ok; }
};

// Writes the report lines as Windows-1251, each followed by CR LF, no BOM.
// The file is replaced atomically: on any failure an existing file is left
// exactly as it was and no temporary file remains. Messages:
//   Cannot create file "<full path>". <system description>
//   Stream write error
WriteResult WriteReportFile(std::span<const std::string> lines, const std::filesystem::path &path);

// The bytes WriteReportFile would write, or nothing if a line cannot be
// encoded.
std::optional<std::string> EncodeReport(std::span<const std::string> lines);

// The text the application's error box shows for a failure message: a full
// stop is added when the last byte sorts after '.'.
std::string DefaultErrorText(std::string_view message);

// A system error description trimmed of trailing control characters, spaces
// and full stops.
std::string TrimErrorDescription(std::string_view description);

} // namespace pocherkon
