#include "report_file_save.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

// The saving primitives on Linux and other POSIX systems. A new report is
// an unnamed file (O_TMPFILE): a new target is linked straight to its name,
// an old one replaced by a rename of a hidden second name. Without unnamed
// files, a hidden named file takes its place from the start, and a new
// target's name only while nothing has it.

namespace pocherkon::detail {
namespace fs = std::filesystem;

namespace {

SystemError LastError() { return static_cast<SystemError>(errno); }

int Fd(Handle file) { return static_cast<int>(file); }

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

bool LinkTo(int fd, const fs::path &name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    // Without /proc, only a privileged process may link by descriptor.
    return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
}

// A named temporary file takes a new file's name only while the name is
// free: a file another program made there since the save looked stays, and
// the name is refused (EEXIST). One step where the file system renames
// without replacing (vfat and exfat among those without unnamed files);
// else a second name and the temporary one removed (NFS). A file system
// with neither refuses, and the new file is then made under its name.
SystemError NameNewFile(Temporary &file, const fs::path &name) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, file.name.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        file.name.clear();
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
#endif
    if (::linkat(AT_FDCWD, file.name.c_str(), AT_FDCWD, name.c_str(), 0) != 0)
        return LastError();
    // The report has its name. Should the temporary one stay (the folder
    // refusing to remove it), a save there after this process has ended
    // removes it.
    ::unlink(std::exchange(file.name, {}).c_str());
    return 0;
}

// The umask can only be set, and setting it to read it would race with
// every thread that creates a file meanwhile: it is read from the kernel's
// account of the process (Linux 4.7 and later), else as it was at start-up,
// before any thread. -1 until read: a save made by a static constructor that
// runs before this file's own initialisation reads it then, still at start.
constinit std::atomic<int> umaskAtStart{-1};

int ReadUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<int>(mask);
}

[[maybe_unused]] const bool umaskReadAtStart = (umaskAtStart = ReadUmask(), true);

mode_t UmaskAtStart() {
    int mask = umaskAtStart.load();
    if (mask < 0)
        umaskAtStart = mask = ReadUmask();
    return static_cast<mode_t>(mask);
}

mode_t CreationMode() {
    mode_t mask = 0;
    bool known = false;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Umask:")) {
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
            known = true;
            break;
        }
    return 0666 & ~(known ? mask : UmaskAtStart());
}

// What makes process ids mean the same processes: on Linux the boot (a new
// random id each time) and the process-id namespace; empty elsewhere, where
// nothing certain is known.
std::string ProcessIdSpace() {
    std::ifstream bootFile("/proc/sys/kernel/random/boot_id");
    std::string boot;
    std::getline(bootFile, boot);
    char space[64];
    const ssize_t length = ::readlink("/proc/self/ns/pid", space, sizeof space);
    if (boot.empty() || length <= 0)
        return {};
    return "linux " + boot + " " + std::string(space, static_cast<std::size_t>(length));
}

// A file's extended attributes, names and values in order, the system's
// own included: the access list is "system.posix_acl_access".
using Attributes = std::vector<std::pair<std::string, std::string>>;

template <typename List, typename Get>
SystemError ReadAttributes(List list, Get get, Attributes &out) {
    // Read again should another program change them meanwhile.
    for (int attempt = 0; attempt < 8; ++attempt) {
        out.clear();
        ssize_t size = list(nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? 0 : LastError(); // none on this file system
        std::string names(static_cast<std::size_t>(size), '\0');
        size = list(names.data(), names.size());
        if (size < 0 && errno == ERANGE)
            continue;
        if (size < 0)
            return LastError();
        names.resize(static_cast<std::size_t>(size));
        bool changed = false;
        for (std::size_t at = 0; at < names.size() && !changed;) {
            const std::string name = names.c_str() + at;
            at += name.size() + 1;
            ssize_t length = get(name.c_str(), nullptr, 0);
            std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
            if (length > 0)
                length = get(name.c_str(), value.data(), value.size());
            if (length < 0 && (errno == ERANGE || errno == ENODATA))
                changed = true;
            else if (length < 0)
                return LastError();
            else
                out.emplace_back(name, value.substr(0, static_cast<std::size_t>(length)));
        }
        if (!changed) {
            std::sort(out.begin(), out.end());
            return 0;
        }
    }
    return EAGAIN;
}

SystemError ReadAttributes(const fs::path &path, Attributes &out) {
    return ReadAttributes(
        [&](char *names, std::size_t size) { return ::listxattr(path.c_str(), names, size); },
        [&](const char *name, void *value, std::size_t size) {
            return ::getxattr(path.c_str(), name, value, size);
        },
        out);
}

SystemError ReadAttributes(int fd, Attributes &out) {
    return ReadAttributes(
        [&](char *names, std::size_t size) { return ::flistxattr(fd, names, size); },
        [&](const char *name, void *value, std::size_t size) {
            return ::fgetxattr(fd, name, value, size);
        },
        out);
}

class PosixFileSystem final : public FileSystem {
public:
    Target LookAt(const fs::path &path) override {
        std::error_code ec;
        fs::path full = fs::absolute(path, ec);
        if (ec)
            full = path;
        Target t;
        // Shown as the system would show a full path; the file itself is
        // reached through the path as given, since ".." after a link is not
        // lexical.
        t.shown = full.lexically_normal().string();
        t.path = ResolveLinks(full);
        struct stat st {};
        if (fs::is_symlink(fs::symlink_status(t.path, ec))) {
            t.facts.kind = TargetKind::LinkLoop; // a chain that never ends
            t.refusal = ELOOP;
        } else if (::stat(t.path.c_str(), &st) != 0) {
            t.facts.kind = TargetKind::Missing;
        } else if (S_ISDIR(st.st_mode)) {
            t.facts.kind = TargetKind::Directory;
            t.refusal = EISDIR;
        } else if (!S_ISREG(st.st_mode)) {
            t.facts.kind = TargetKind::Device;
        } else {
            t.facts.kind = TargetKind::Regular;
            t.facts.links = static_cast<unsigned>(st.st_nlink);
            t.facts.writable = ::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) == 0;
            t.refusal = t.facts.writable ? 0 : LastError();
            // Giving a file away, or to a group one is not in, takes
            // privilege; a folder with the set-group-ID bit hands its own
            // group to every new file.
            struct stat folder {};
            const bool groupGiven = ::stat(t.path.parent_path().c_str(), &folder) == 0 &&
                                    (folder.st_mode & S_ISGID) && folder.st_gid == st.st_gid;
            t.facts.ownerKeepable = ::geteuid() == 0 || (st.st_uid == ::geteuid() &&
                                                         (InGroup(st.st_gid) || groupGiven));
        }
        return t;
    }

    std::string Describe(SystemError error) override {
        return std::strerror(static_cast<int>(error));
    }

    Opened OpenToOverwrite(const Target &target) override {
        constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(target.path.c_str(), O_RDWR | kFlags);
        if (fd >= 0 || errno != EACCES)
            return Result(fd);
        fd = ::open(target.path.c_str(), O_WRONLY | kFlags);
        Opened opened = Result(fd);
        opened.readable = false;
        return opened;
    }

    // A pipe with no reader fails at once (ENXIO) instead of waiting for one.
    Opened OpenStream(const Target &target) override {
        return Result(::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }

    Opened CreateExclusive(const Target &target) override {
        return Result(::open(target.path.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             0666));
    }

    // A replacement starts readable by the saver alone; a new file is made
    // as any new file there (umask, the folder's default access list), no
    // one else being able to reach a file without a name.
    Temporary MakeTemporary(const Target &target, bool replacing) override {
        const fs::path folder = target.path.parent_path();
#ifdef O_TMPFILE
        const int unnamed =
            ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, replacing ? 0600 : 0666);
        if (unnamed >= 0)
            return {.handle = unnamed};
#endif
        for (int attempt = 0;; ++attempt) {
            fs::path name = folder / TemporaryName(Self(), RandomBits());
            const int fd =
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
            if (fd >= 0)
                return {.handle = fd, .name = std::move(name)};
            if (errno != EEXIST || attempt == 100)
                return {.error = LastError()};
        }
    }

    bool IsDisk(Handle file) override {
        struct stat st {};
        return ::fstat(Fd(file), &st) == 0 && S_ISREG(st.st_mode);
    }

    SystemError Size(Handle file, std::uint64_t &size) override {
        struct stat st {};
        if (::fstat(Fd(file), &st) != 0)
            return LastError();
        size = static_cast<std::uint64_t>(st.st_size);
        return 0;
    }

    Io ReadAt(Handle file, char *into, std::size_t size, std::uint64_t offset) override {
        ssize_t n;
        do
            n = ::pread(Fd(file), into, size, static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        return n < 0 ? Io{.error = LastError()} : Io{.done = static_cast<std::size_t>(n)};
    }

    Io WriteAt(Handle file, std::string_view bytes, std::uint64_t offset) override {
        ssize_t n;
        do
            n = ::pwrite(Fd(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        while (n < 0 && errno == EINTR);
        return n < 0 ? Io{.error = LastError()} : Io{.done = static_cast<std::size_t>(n)};
    }

    // A slow reader is waited for, but not for ever.
    Io WriteStream(Handle file, std::string_view bytes,
                   std::chrono::milliseconds patience) override {
        HoldBackSigpipe hold;
        for (;;) {
            const ssize_t n = ::write(Fd(file), bytes.data(), bytes.size());
            if (n > 0)
                return {.done = static_cast<std::size_t>(n)};
            if (n == 0)
                return {.error = EIO};
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return {.error = LastError()};
            pollfd room{.fd = Fd(file), .events = POLLOUT, .revents = 0};
            ::poll(&room, 1, static_cast<int>(patience.count()));
            return {};
        }
    }

    SystemError Sync(Handle file) override {
        int result;
        do
            result = ::fsync(Fd(file));
        while (result != 0 && errno == EINTR);
        return result == 0 ? 0 : LastError();
    }

    SystemError Truncate(Handle file, std::uint64_t size) override {
        return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? 0 : LastError();
    }

    SystemError Close(Handle file) override { return ::close(Fd(file)) == 0 ? 0 : LastError(); }

    // Owner and group first (a change of owner clears the set-ID bits), then
    // every extended attribute, the access list among them, and the mode
    // last, since with an access list the group bits are its mask. What the
    // new file got from the folder and the old one lacks (a default access
    // list's entries) is taken off. Checked as it stands afterwards.
    SystemError CopyMetadata(const Temporary &file, const Target &old) override {
        const int fd = Fd(file.handle);
        struct stat want {};
        struct stat have {};
        if (::stat(old.path.c_str(), &want) != 0 || ::fstat(fd, &have) != 0)
            return LastError();
        if ((have.st_uid != want.st_uid || have.st_gid != want.st_gid) &&
            ::fchown(fd, want.st_uid, want.st_gid) != 0)
            return LastError();
        Attributes wanted;
        Attributes present;
        if (const SystemError error = ReadAttributes(old.path, wanted))
            return error;
        if (const SystemError error = ReadAttributes(fd, present))
            return error;
        // Not a structured binding: clang 14 refuses to capture one in a lambda.
        for (const auto &attribute : present) {
            const std::string &name = attribute.first;
            if (std::none_of(wanted.begin(), wanted.end(),
                             [&](const auto &kept) { return kept.first == name; }) &&
                ::fremovexattr(fd, name.c_str()) != 0)
                return LastError();
        }
        for (const auto &[name, value] : wanted)
            if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0)
                return LastError();
        if (::fchmod(fd, want.st_mode & 07777) != 0)
            return LastError();
        if (::fstat(fd, &have) != 0)
            return LastError();
        if (const SystemError error = ReadAttributes(fd, present))
            return error;
        const bool same = have.st_uid == want.st_uid && have.st_gid == want.st_gid &&
                          (have.st_mode & 07777) == (want.st_mode & 07777) && present == wanted;
        return same ? 0 : EPERM;
    }

    // A named temporary file was made for the saver alone.
    SystemError SetNewFileMetadata(const Temporary &file) override {
        if (file.name.empty())
            return 0;
        return ::fchmod(Fd(file.handle), CreationMode()) == 0 ? 0 : LastError();
    }

    SystemError TakeName(Temporary &file, const Target &target, bool replace) override {
        const int fd = Fd(file.handle);
        if (file.name.empty() && !replace)
            return LinkTo(fd, target.path) ? 0 : LastError();
        if (file.name.empty()) {
            // Linking an unnamed file cannot replace one: it is given a
            // hidden name in the folder to rename.
            const fs::path folder = target.path.parent_path();
            for (int attempt = 0; file.name.empty(); ++attempt) {
                fs::path hidden = folder / TemporaryName(Self(), RandomBits());
                if (LinkTo(fd, hidden))
                    file.name = std::move(hidden);
                else if (errno != EEXIST || attempt == 100)
                    return LastError();
            }
        }
        if (!replace)
            return NameNewFile(file, target.path);
        return ::rename(file.name.c_str(), target.path.c_str()) == 0 ? 0 : LastError();
    }

    // A name outlives its file's descriptor here.
    void Discard(Temporary &file) override {
        if (file.handle != kNoHandle)
            ::close(Fd(std::exchange(file.handle, kNoHandle)));
        if (!file.name.empty())
            ::unlink(std::exchange(file.name, {}).c_str());
    }

    void RemoveName(const fs::path &path) override { ::unlink(path.c_str()); }

    bool HeldByAReader(const Target &) override { return false; }

    void Pause(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }

    std::vector<std::string> TemporaryNames(const Target &target) override {
        std::vector<std::string> names;
        if (DIR *listing = ::opendir(target.path.parent_path().c_str())) {
            while (const dirent *entry = ::readdir(listing))
                if (std::string_view(entry->d_name).starts_with(kTemporaryMark))
                    names.emplace_back(entry->d_name);
            ::closedir(listing);
        }
        return names;
    }

    TemporaryOwner Self() override {
        // Read once: neither the boot nor the process's namespace changes
        // while it runs.
        static const std::string machine = MachineDigest(ProcessIdSpace());
        return {.machine = machine, .process = static_cast<unsigned long>(::getpid())};
    }

    bool ProcessGone(unsigned long id) override {
        return id <= static_cast<unsigned long>(INT_MAX) &&
               ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH;
    }

    void RemoveOwnFile(const Target &target, const std::string &name) override {
        const fs::path path = target.path.parent_path() / name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }

private:
    static Opened Result(int fd) {
        return fd >= 0 ? Opened{.handle = fd} : Opened{.error = LastError()};
    }
};

} // namespace

FileSystem &SystemFileSystem() {
    static PosixFileSystem files;
    return files;
}

} // namespace pocherkon::detail
