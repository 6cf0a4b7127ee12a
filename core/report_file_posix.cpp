#include "report_file_detail.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// How a save keeps the old file:
//  - Normally the report goes to a hidden temporary file in the same folder,
//    is synced, and is renamed over the target: the old file stays whole
//    until the new one is complete.
//  - Where that is impossible (no temporary file can be made, the rename is
//    refused) or wrong (the file has other hard links, or its owner could
//    not be kept), the file is written in place: the space for the new text
//    is reserved first, without touching the old bytes, and only then the
//    text is written over the old one, synced and cut to its length. If the
//    write still fails, the overwritten bytes are put back.
//  - A target that is no regular file (a pipe, a device) is opened and
//    written without ever blocking.

namespace pocherkon::detail {
namespace fs = std::filesystem;

InPlaceWriteFault gInPlaceWriteFault = nullptr;

namespace {

// How long a pipe's reader may take to make room before the save gives up;
// the interface thread waits that long at most.
constexpr std::chrono::milliseconds kReaderPatience{2000};

WriteResult CannotCreateErrno(const std::string &shownPath, int error) {
    return CannotCreate(shownPath, error != 0 ? std::strerror(error) : "");
}

WriteResult StreamWriteError() { return Failure(std::string(kStreamWriteError)); }

// Used where a failure has already been decided and only the clean-up is
// left to try.
void Ignore(int) {}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

    // A failed close can be the first report of a lost write (NFS).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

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

// ---- Targets that are no regular file -----------------------------------

// A reader that goes away mid-write must end the save, not the program:
// SIGPIPE is held back for this thread while writing, and one raised by the
// write is taken off again.
class HoldBackSigpipe {
public:
    HoldBackSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }
    ~HoldBackSigpipe() {
        if (!pendingBefore_) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    HoldBackSigpipe(const HoldBackSigpipe &) = delete;
    HoldBackSigpipe &operator=(const HoldBackSigpipe &) = delete;

private:
    sigset_t pipe_{};
    sigset_t previous_{};
    bool pendingBefore_ = false;
};

// A pipe with no reader fails at once (ENXIO) instead of waiting for one; a
// slow reader is waited for, but not for ever.
WriteResult WriteToDevice(const fs::path &target, const std::string &shown,
                          std::string_view bytes) {
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file)
        return CannotCreateErrno(shown, errno);
    HoldBackSigpipe hold;
    const auto deadline = std::chrono::steady_clock::now() + kReaderPatience;
    while (!bytes.empty()) {
        const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return StreamWriteError();
            pollfd room{file.get(), POLLOUT, 0};
            Ignore(::poll(&room, 1, static_cast<int>(left.count())));
            continue;
        }
        return StreamWriteError();
    }
    return file.close() ? WriteResult{} : StreamWriteError();
}

// ---- Writing a regular file in place ------------------------------------

// The writes of one in-place save, where a test may make the device fail.
class InPlaceFile {
public:
    explicit InPlaceFile(int fd) : fd_(fd) {}

    int fd() const { return fd_; }

    bool WriteAt(std::string_view bytes, off_t offset) {
        while (!bytes.empty()) {
            std::size_t size = bytes.size();
            if (gInPlaceWriteFault) {
                const long allowed = gInPlaceWriteFault(++writes_, size);
                if (allowed < 0) {
                    errno = static_cast<int>(-allowed);
                    return false;
                }
                size = std::min(size, static_cast<std::size_t>(allowed));
            }
            const ssize_t n = size == 0 ? 0 : ::pwrite(fd_, bytes.data(), size, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
            offset += n;
        }
        return true;
    }

private:
    int fd_;
    int writes_ = 0;
};

bool ReadAt(int fd, std::string &into, off_t offset) {
    std::size_t done = 0;
    while (done < into.size()) {
        const ssize_t n =
            ::pread(fd, into.data() + done, into.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

enum class Reservation { Made, Refused, Unsupported };

// Reserves the blocks for `size` bytes from the start of the file, keeping
// its length and bytes: the writes that follow then cannot run out of space.
Reservation Reserve(int fd, off_t size) {
#ifdef __linux__
    if (size == 0)
        return Reservation::Made;
    int result;
    do
        result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return Reservation::Made;
    return errno == EOPNOTSUPP || errno == ENOSYS ? Reservation::Unsupported : Reservation::Refused;
#else
    (void)fd;
    (void)size;
    return Reservation::Unsupported;
#endif
}

// Puts the old file back after a failed in-place write, as far as the
// device still takes writes: the overwritten start from memory, the length
// by cutting off what was added.
WriteResult Restore(InPlaceFile &file, const std::optional<std::string> &before, off_t oldSize) {
    if (before)
        Ignore(file.WriteAt(*before, 0));
    Ignore(::ftruncate(file.fd(), oldSize));
    Ignore(::fsync(file.fd()));
    return StreamWriteError();
}

WriteResult Overwrite(InPlaceFile &file, off_t oldSize, bool readable, std::string_view bytes) {
    const auto newSize = static_cast<off_t>(bytes.size());
    std::string_view head = bytes;

    // Only the first min(old, new) bytes are written over, so keeping them
    // costs no more memory than the report itself.
    std::optional<std::string> before;
    if (readable) {
        before.emplace(static_cast<std::size_t>(std::min(oldSize, newSize)), '\0');
        if (!ReadAt(file.fd(), *before, 0))
            return StreamWriteError();
    }

    switch (Reserve(file.fd(), newSize)) {
    case Reservation::Made:
        break;
    case Reservation::Refused:
        // Gives back any blocks that were reserved past the end.
        Ignore(::ftruncate(file.fd(), oldSize));
        return StreamWriteError();
    case Reservation::Unsupported:
        // File systems without reservation (ext2, ext3, older NFS) overwrite
        // existing blocks in place, so only the part past the old end needs
        // new space: it is written and synced first, after the old bytes,
        // and cut off again if that fails.
        if (newSize > oldSize) {
            if (!file.WriteAt(bytes.substr(static_cast<std::size_t>(oldSize)), oldSize) ||
                ::fsync(file.fd()) != 0) {
                Ignore(::ftruncate(file.fd(), oldSize));
                return StreamWriteError();
            }
            head = bytes.substr(0, static_cast<std::size_t>(oldSize));
        }
        break;
    }

    if (!file.WriteAt(head, 0) || ::fsync(file.fd()) != 0)
        return Restore(file, before, oldSize);
    if (newSize < oldSize) {
        // Cut only once the new text is safely on disk, so that a failure
        // before this point can still restore the old end.
        if (::ftruncate(file.fd(), newSize) != 0)
            return Restore(file, before, oldSize);
        if (::fsync(file.fd()) != 0)
            return StreamWriteError();
    }
    return {};
}

// Writes an existing regular file over without replacing it, so that its
// hard links, owner and permissions stay.
WriteResult WriteInPlace(const fs::path &target, const std::string &shown, std::string_view bytes) {
    constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool readable = true;
    int fd = ::open(target.c_str(), O_RDWR | kFlags);
    if (fd < 0 && errno == EACCES) {
        readable = false; // write-only: nothing can be put back
        fd = ::open(target.c_str(), O_WRONLY | kFlags);
    }
    Descriptor guard(fd);
    if (!guard)
        return CannotCreateErrno(shown, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return CannotCreateErrno(shown, errno);
    if (!S_ISREG(st.st_mode)) {
        // Swapped for a pipe or device since it was looked at.
        guard.close();
        return WriteToDevice(target, shown, bytes);
    }
    InPlaceFile file(fd);
    WriteResult result = Overwrite(file, st.st_size, readable, bytes);
    if (!guard.close() && result.ok)
        return StreamWriteError();
    return result;
}

// A new file where no temporary file can be made: created exclusively, and
// removed again if it cannot be written whole.
WriteResult CreateInPlace(const fs::path &target, const std::string &shown,
                          std::string_view bytes) {
    Descriptor file(::open(target.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file)
        return CannotCreateErrno(shown, errno);
    const bool written = WriteAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    if (!file.close() || !written) {
        ::unlink(target.c_str());
        return StreamWriteError();
    }
    return {};
}

// ---- Replacing --------------------------------------------------------------

// "." + the target's name + "." + six random characters, the name cut
// (at a character boundary) as far as needed to fit the folder's limit.
std::string TemporaryName(const fs::path &folder, const std::string &name) {
    long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    constexpr std::size_t kDecoration = 8; // "." + "." + "XXXXXX"
    const std::size_t room = static_cast<std::size_t>(limit) > kDecoration
                                 ? static_cast<std::size_t>(limit) - kDecoration
                                 : 0;
    std::size_t keep = std::min(room, name.size());
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::string temp = ".";
    temp.append(name, 0, keep);
    temp += ".XXXXXX";
    return temp;
}

class TemporaryFile {
public:
    explicit TemporaryFile(const fs::path &target)
        : path_((target.parent_path() /
                 TemporaryName(target.parent_path(), target.filename().string()))
                    .string()),
          fd_(::mkostemp(path_.data(), O_CLOEXEC)), exists_(bool(fd_)) {}
    ~TemporaryFile() { Discard(); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    explicit operator bool() const { return bool(fd_); }
    int fd() const { return fd_.get(); }
    bool close() { return fd_.close(); }

    void Discard() {
        if (exists_)
            ::unlink(path_.c_str());
        exists_ = false;
    }

    // 0 on success, else the errno of the refused rename.
    int RenameTo(const fs::path &target) {
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return errno;
        exists_ = false;
        return 0;
    }

private:
    std::string path_;
    Descriptor fd_;
    bool exists_;
};

mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

WriteResult WriteFile(const fs::path &full, std::string_view bytes) {
    // Shown as the system would show a full path; the file itself is reached
    // through the path as given, since ".." after a link is not lexical.
    const std::string shown = full.lexically_normal().string();
    const fs::path target = ResolveLinks(full);

    // Still a link: a chain that never ends.
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec)))
        return CannotCreateErrno(shown, ELOOP);

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return WriteToDevice(target, shown, bytes);
    // Replacing by rename would sidestep a read-only file's protection.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return CannotCreateErrno(shown, errno);
    // A new file in its place would leave the other names with the old text.
    if (exists && existing.st_nlink > 1)
        return WriteInPlace(target, shown, bytes);

    TemporaryFile temp(target);
    if (!temp)
        return exists ? WriteInPlace(target, shown, bytes) : CreateInPlace(target, shown, bytes);
    if (exists) {
        // Owner first: a change of owner clears the set-id bits.
        if (::fchown(temp.fd(), existing.st_uid, existing.st_gid) != 0) {
            temp.Discard(); // another user's file, or a group the saver is not in
            return WriteInPlace(target, shown, bytes);
        }
        ::fchmod(temp.fd(), existing.st_mode & 07777);
    } else {
        ::fchmod(temp.fd(), CreationMode());
    }

    const bool written = WriteAll(temp.fd(), bytes) && ::fsync(temp.fd()) == 0;
    if (!temp.close() || !written)
        return StreamWriteError();
    if (const int refused = temp.RenameTo(target); refused != 0) {
        // A refused rename (a file mounted over, a folder that forbids
        // renaming) leaves the old file as it was, and it may still be
        // writable itself.
        temp.Discard();
        if (exists)
            return WriteInPlace(target, shown, bytes);
        return CannotCreateErrno(shown, refused);
    }
    // The folder is not synced: the rename is atomic, so after a crash the
    // folder shows the state before the save or after it, and syncing it
    // would cost every save a second journal commit.
    return {};
}

} // namespace pocherkon::detail
