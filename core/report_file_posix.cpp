#include "report_file_detail.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

WriteResult CannotCreateErrno(const std::string &shownPath, int error) {
    return CannotCreate(shownPath, error != 0 ? std::strerror(error) : "");
}

// Follows a chain of symbolic links so that saving replaces the file a link
// points to rather than the link itself. A dangling link yields the path it
// names, which is then created.
fs::path ResolveLinks(fs::path path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(path, ec)))
            return path;
        fs::path next = fs::read_symlink(path, ec);
        if (ec)
            return path;
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Used for targets that are not regular files and where no temporary file
// can be made next to the target: the file is opened, emptied and written
// in place.
WriteResult WriteDirect(const fs::path &target, const std::string &shownPath,
                        std::string_view bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return CannotCreateErrno(shownPath, errno);
    const bool written = WriteAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        return Failure(std::string(kStreamWriteError));
    return {};
}

} // namespace

WriteResult WriteFile(const fs::path &full, std::string_view bytes) {
    // Shown as the system would show a full path; the file itself is reached
    // through the path as given, since ".." after a link is not lexical.
    const std::string shown = full.lexically_normal().string();
    const fs::path target = ResolveLinks(full);

    // A chain of links that never ends: opening it reports the loop.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec)))
        return WriteDirect(target, shown, bytes);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return WriteDirect(target, shown, bytes);
    // Replacing by rename would sidestep a read-only file's protection.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return CannotCreateErrno(shown, errno);

    // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about
    // "." + std::string, which breaks Release builds under -Werror.
    std::string name = ".";
    name += target.filename().string();
    name += ".XXXXXX";
    std::string temp = (target.parent_path() / name).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return WriteDirect(target, shown, bytes);

    if (exists) {
        ::fchmod(fd, existing.st_mode & 07777);
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Not permitted for an ordinary user saving over another's file;
            // the new file keeps the saver's ownership as any editor would.
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        return Failure(std::string(kStreamWriteError));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return CannotCreateErrno(shown, error);
    }
    // The folder is not synced: the rename is atomic, so after a crash the
    // folder shows the state before the save or after it, and syncing it
    // would cost every save a second journal commit.
    return {};
}

} // namespace pocherkon::detail
