#include "report_file.h"
#include "report_file_save.h"

// Saving through the running system's primitives, kept apart from the
// encoding so that a build without them (the browser's) still has it.

namespace pocherkon {

WriteResult WriteReportFile(std::span<const std::string> lines, const std::filesystem::path &path) {
    const auto bytes = EncodeReport(lines);
    if (!bytes)
        return detail::Failure(std::string(kNotEncodableMessage));
    return detail::SaveBytes(detail::SystemFileSystem(), path, *bytes);
}

} // namespace pocherkon
