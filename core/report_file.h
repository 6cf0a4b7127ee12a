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

// Writes the report lines as Windows-1251, each followed by CR LF, no BOM,
// to the file the path names (relative paths from the current folder; on
// Windows as Windows itself opens them, "\\server\share\..." and "\\?\..."
// included). How, is decided from what the target is (DecideSave):
//  - A new file, or an existing one that may be replaced, appears complete
//    or not at all: the report is written and flushed under another name
//    (Linux: no name at all until it is complete) and then takes the name
//    in one step. A replacement first takes everything that decides who
//    may do what with the old file (Linux: owner, group, mode, access list
//    and extended attributes; Windows: access list and attributes), and
//    nobody else may open it before.
//  - A file with other hard links, another user's file, one in a folder
//    where no new file can be made or renaming is refused, one whose
//    permissions a new file cannot hold exactly, and on Windows one that a
//    reader still holds after about 1.5 s, is written in place: every
//    write is checked and on failure the old bytes are put back from
//    memory; the part past the old end is written first, so a full disk
//    fails before the old text is touched. A write the device refuses even
//    then can leave the file changed; a crash during an in-place write can
//    leave it half old, half new.
//  - Pipes and devices are written to as they are, giving up after about
//    2 s without a reader taking anything.
//  - A file the user may not write, a folder, a chain of links without
//    end: refused, nothing touched.
// A save killed at any moment leaves the old or the new file whole; a kill
// between the complete file's temporary name and its rename can leave that
// complete file under a ".~pocherkon-" name, which the next save in the
// folder on the same machine removes. Any thread may call it, at any moment
// of the process (a static constructor, a thread the system made, before
// the C runtime has started): it needs nothing set up beforehand and keeps
// nothing per thread. This is the saver's whole contract; the files behind
// it say only how. Only in builds with the platform savers
// (POCHERKON_PLATFORM_SAVERS). Messages:
//   Cannot create file "<full path>". <system description>
//   Stream write error
WriteResult WriteReportFile(std::span<const std::string> lines, const std::filesystem::path &path);

// The message when a line cannot be encoded.
inline constexpr std::string_view kNotEncodableMessage =
    "Текст отчёта содержит символы, которые нельзя записать в кодировке Windows-1251";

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
