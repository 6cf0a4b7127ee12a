#include "report_file_detail.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

WriteResult CannotCreateErrno(const std::string &shownPath, int error) {
    return CannotCreate(shownPath, error != 0 ? std::strerror(error) : "");
}

// Opens, empties and writes the target in place.
WriteResult WriteDirect(const fs::path &target, const std::string &shownPath,
                        std::string_view bytes) {
    std::ofstream direct(target, std::ios::binary | std::ios::trunc);
    if (!direct)
        return CannotCreateErrno(shownPath, errno);
    direct.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    direct.flush();
    return direct ? WriteResult{} : Failure(std::string(kStreamWriteError));
}

} // namespace

WriteResult WriteFile(const fs::path &full, std::string_view bytes) {
    // Shown as the system would show a full path, in UTF-8 like every text.
    const std::u8string name = full.lexically_normal().u8string();
    const std::string shown(name.begin(), name.end());
    std::error_code ec;
    if (fs::exists(full, ec) && !fs::is_regular_file(full, ec))
        return WriteDirect(full, shown, bytes);
    fs::path temp = full;
    temp += ".tmp~";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return WriteDirect(full, shown, bytes);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return Failure(std::string(kStreamWriteError));
        }
    }
    fs::rename(temp, full, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return CannotCreateErrno(shown, ec.value());
    }
    return {};
}

} // namespace pocherkon::detail
