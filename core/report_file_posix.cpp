#include "report_file_detail.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// How a save is carried out once DecideSave has chosen the method:
//  - Replace / Create: the report goes to an unnamed file in the target's
//    folder (O_TMPFILE), is synced, and only then gets a name: a new file
//    is linked straight to its name; an old one is replaced by linking the
//    complete file to a temporary name and renaming that over it. Where the
//    file system has no unnamed files, a named temporary file (mkostemp)
//    takes its place. A process killed between the link and the rename
//    leaves that complete temporary file; the next save in the folder
//    removes such files of processes that are gone.
//  - InPlace: the space for the new text is reserved first, without
//    touching the old bytes, and only then the text is written over the old
//    one, synced and cut to its length. If a write still fails, the
//    overwritten bytes are put back from memory.
//  - Device: opened and written without ever blocking for long.
//  - The fallback: no temporary file could be made, or the rename is
//    refused: an old file is written in place, a new one made directly.

namespace pocherkon::detail {
namespace fs = std::filesystem;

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
    InPlaceFile(int fd, const SaveOptions &options) : fd_(fd), fault_(options.inPlaceWriteFault) {}

    int fd() const { return fd_; }

    bool WriteAt(std::string_view bytes, off_t offset) {
        while (!bytes.empty()) {
            std::size_t size = bytes.size();
            if (fault_) {
                const long allowed = fault_(++writes_, size);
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
    const std::function<long(int, std::size_t)> &fault_;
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
WriteResult WriteInPlace(const fs::path &target, const std::string &shown, std::string_view bytes,
                         const SaveOptions &options) {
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
    InPlaceFile file(fd, options);
    WriteResult result = Overwrite(file, st.st_size, readable, bytes);
    if (!guard.close() && result.ok)
        return StreamWriteError();
    return result;
}

// ---- New files and replacing --------------------------------------------

// "." + the target's name + "." + kTemporaryMark + process id + "-" + six
// characters, the name cut (at a character boundary) as far as needed to
// fit the folder's limit.
std::string TemporaryName(const fs::path &folder, const std::string &name,
                          std::string_view random) {
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    std::string tail = ".";
    tail += kTemporaryMark;
    tail += std::to_string(::getpid());
    tail += '-';
    tail += random;
    const std::size_t decoration = 1 + tail.size();
    const std::size_t room = static_cast<std::size_t>(limit) > decoration
                                 ? static_cast<std::size_t>(limit) - decoration
                                 : 0;
    std::size_t keep = std::min(room, name.size());
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    std::string temp = ".";
    temp.append(name, 0, keep);
    temp += tail;
    return temp;
}

std::string RandomCharacters() {
    static constexpr char kAlphabet[] =
        "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string text(6, '0');
    for (char &c : text)
        c = kAlphabet[pick(generator)];
    return text;
}

// Temporary files of this program whose process is gone: a save killed
// between naming its complete new file and renaming it. Only the saver's
// own regular files are removed.
void RemoveStaleTemporaries(const fs::path &folder) {
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return;
    const int dir = ::dirfd(listing);
    while (const dirent *entry = ::readdir(listing)) {
        const unsigned long owner = TemporaryOwner(entry->d_name);
        if (owner == 0 || owner > static_cast<unsigned long>(INT_MAX) ||
            owner == static_cast<unsigned long>(::getpid()))
            continue;
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            Ignore(::unlinkat(dir, entry->d_name, 0));
    }
    ::closedir(listing);
}

// The new report before it has its name: an unnamed file in the folder
// where the system has them, else a named temporary file.
class NewFile {
public:
    NewFile(const fs::path &folder, const std::string &name) : folder_(folder), name_(name) {
#ifdef O_TMPFILE
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            return;
#endif
        std::string path = (folder / TemporaryName(folder, name, "XXXXXX")).string();
        fd_ = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd_ >= 0)
            named_ = path;
    }
    ~NewFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!named_.empty())
            ::unlink(named_.c_str());
    }
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Gives the complete file the target's name, replacing what is there
    // when `replace`. A failed close can be the first report of a lost
    // write (NFS); false with errno when the system refuses the name.
    bool TakeName(const fs::path &target, bool replace, bool &closed) {
        closed = true;
        if (named_.empty() && !replace) {
            if (!LinkTo(target))
                return false;
        } else {
            if (named_.empty() && !NameInFolder())
                return false;
            if (::rename(named_.c_str(), target.c_str()) != 0)
                return false;
            named_.clear();
        }
        const int fd = fd_;
        fd_ = -1;
        closed = ::close(fd) == 0;
        return true;
    }

private:
    bool LinkTo(const fs::path &name) const {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        // Without /proc, only a privileged process may link by descriptor.
        return errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
    }

    // A name in the folder for the rename: linking an unnamed file cannot
    // replace an existing one.
    bool NameInFolder() {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const fs::path name = folder_ / TemporaryName(folder_, name_, RandomCharacters());
            if (LinkTo(name)) {
                named_ = name.string();
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    fs::path folder_;
    std::string name_;
    int fd_ = -1;
    std::string named_; // a name to remove again unless it was renamed
};

mode_t CreationMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A new file where no temporary file can be made: created exclusively, and
// removed again if it cannot be written whole.
WriteResult CreateDirect(const fs::path &target, const std::string &shown, std::string_view bytes) {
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

// ---- Looking, deciding, doing -----------------------------------------------

struct Target {
    fs::path path;     // the file itself, symbolic links followed
    std::string shown; // the full path as the message shows it
    struct stat st {};
    TargetFacts facts;
    int accessError = 0; // why the file may not be written
};

bool InGroup(gid_t group) {
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.end();
}

Target LookAt(const fs::path &full) {
    Target t;
    // Shown as the system would show a full path; the file itself is reached
    // through the path as given, since ".." after a link is not lexical.
    t.shown = full.lexically_normal().string();
    t.path = ResolveLinks(full);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(t.path, ec))) {
        t.facts.kind = TargetKind::LinkLoop; // a chain that never ends
        return t;
    }
    if (::stat(t.path.c_str(), &t.st) != 0) {
        t.facts.kind = TargetKind::Missing;
        return t;
    }
    if (S_ISDIR(t.st.st_mode)) {
        t.facts.kind = TargetKind::Directory;
        return t;
    }
    if (!S_ISREG(t.st.st_mode)) {
        t.facts.kind = TargetKind::Device;
        return t;
    }
    t.facts.kind = TargetKind::Regular;
    t.facts.links = static_cast<unsigned>(t.st.st_nlink);
    t.facts.writable = ::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) == 0;
    t.accessError = t.facts.writable ? 0 : errno;
    // Giving a file away, or to a group one is not in, takes privilege.
    t.facts.ownerKeepable =
        ::geteuid() == 0 || (t.st.st_uid == ::geteuid() && InGroup(t.st.st_gid));
    return t;
}

int RefusalError(Refusal refusal, const Target &target) {
    switch (refusal) {
    case Refusal::IsDirectory:
        return EISDIR;
    case Refusal::LinkLoop:
        return ELOOP;
    case Refusal::ReadOnly:
        return target.accessError != 0 ? target.accessError : EACCES;
    case Refusal::None:
        break;
    }
    return EACCES;
}

// Replace or Create; nothing when the fallback is to be taken.
std::optional<WriteResult> WriteNewFile(const Target &target, bool replace,
                                        std::string_view bytes) {
    const fs::path folder = target.path.parent_path();
    RemoveStaleTemporaries(folder);
    NewFile file(folder, target.path.filename().string());
    if (!file)
        return std::nullopt;
    if (replace) {
        // Owner first: a change of owner clears the set-id bits.
        if (::fchown(file.fd(), target.st.st_uid, target.st.st_gid) != 0)
            return std::nullopt;
        Ignore(::fchmod(file.fd(), target.st.st_mode & 07777));
    } else {
        Ignore(::fchmod(file.fd(), CreationMode()));
    }
    if (!WriteAll(file.fd(), bytes) || ::fsync(file.fd()) != 0)
        return StreamWriteError();
    // A refused rename (a file mounted over, a folder that forbids renaming)
    // leaves the old file as it was, and it may still be writable itself.
    bool closed = true;
    if (!file.TakeName(target.path, replace, closed))
        return std::nullopt;
    // The folder is not synced: the rename is atomic, so after a crash the
    // folder shows the state before the save or after it, and syncing it
    // would cost every save a second journal commit.
    return closed ? WriteResult{} : StreamWriteError();
}

WriteResult Carry(Method method, const SavePlan &plan, const Target &target, std::string_view bytes,
                  const SaveOptions &options, Method &used) {
    used = method;
    switch (method) {
    case Method::Refuse:
        return CannotCreateErrno(target.shown, RefusalError(plan.refusal, target));
    case Method::Device:
        return WriteToDevice(target.path, target.shown, bytes);
    case Method::InPlace:
        return WriteInPlace(target.path, target.shown, bytes, options);
    case Method::CreateDirect:
        return CreateDirect(target.path, target.shown, bytes);
    case Method::Replace:
    case Method::Create:
        if (auto done = WriteNewFile(target, method == Method::Replace, bytes))
            return *done;
        return Carry(plan.fallback, plan, target, bytes, options, used);
    }
    return StreamWriteError();
}

} // namespace

WriteResult WriteFile(const fs::path &path, std::string_view bytes, const SaveOptions &options) {
    std::error_code ec;
    fs::path full = fs::absolute(path, ec);
    if (ec)
        full = path;
    const Target target = LookAt(full);
    const SavePlan plan = DecideSave(target.facts);
    Method used = plan.method;
    WriteResult result = Carry(plan.method, plan, target, bytes, options, used);
    if (options.methodUsed)
        *options.methodUsed = used;
    return result;
}

} // namespace pocherkon::detail
