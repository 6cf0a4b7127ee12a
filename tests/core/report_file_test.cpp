#include "faulty_files.h"
#include "killed_saves.h"
#include "model.h"
#include "report.h"
#include "report_file.h"
#include "report_file_save.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pocherkon::detail {
// Printed by the tables' failure messages (report_file_plan_test.cpp).
void PrintTo(Method method, std::ostream *out);
} // namespace pocherkon::detail

namespace pocherkon {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

ReportLines Report(const TSelection &selection) {
    return ComposeReport(selection, {2008, 3, 5, 3, 14, 7}, test::RussianNames());
}

// The bytes a saved report must hold, produced by iconv rather than the core.
std::string ExpectedBytes(const ReportLines &lines) {
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    auto bytes = test::Iconv("CP1251", "UTF-8")(text);
    return bytes.value_or("<iconv refused>");
}

using test::Listing;
using test::ReadAll;
using test::WriteBytes;

mode_t Mode(const fs::path &path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

std::string CannotCreate(const fs::path &path, const std::string &reason) {
    return "Cannot create file \"" + path.string() + "\". " + reason;
}

// Runs WriteReportFile in a child process, after `prepare` and, when the
// suite runs as root, after dropping to the unprivileged user "nobody", so
// that permission checks apply for real. The result comes back through a pipe.
WriteResult WriteInChild(const ReportLines &lines, const fs::path &path,
                         const std::function<void()> &prepare, bool unprivileged) {
    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return {false, "pipe"};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string reply;
        if (unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            reply = "!could not drop privileges";
        } else {
            prepare();
            const WriteResult result = WriteReportFile(lines, path);
            reply = (result.ok ? "1" : "0") + result.message;
        }
        const ssize_t written = ::write(fds[1], reply.data(), reply.size());
        ::_exit(written == static_cast<ssize_t>(reply.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_FALSE(reply.empty() || reply[0] == '!') << reply;
    if (reply.empty())
        return {false, "<no reply>"};
    return {reply[0] == '1', reply.substr(1)};
}

// Gives a path to the user the unprivileged child runs as.
void HandToChildUser(const fs::path &path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

class ReportFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pocherkon-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern);
        // The unprivileged child must be able to reach the folders inside.
        fs::permissions(dir, fs::perms(0755));
    }

    void TearDown() override {
        std::error_code ec;
        for (const auto &entry : fs::recursive_directory_iterator(dir, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    fs::path dir;
    const ReportLines lines = Report(DefaultSelection());
    const std::string bytes = ExpectedBytes(lines);
    const std::string previous = std::string(8192, 'x') + "\r\n";
};

TEST_F(ReportFile, WritesWindows1251WithCrLfAfterEveryLine) {
    const fs::path path = dir / "Диагноз.txt";
    const WriteResult result = WriteReportFile(lines, path);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.message.empty());

    const std::string saved = ReadAll(path);
    EXPECT_EQ(saved, bytes);
    ASSERT_EQ(lines.size(), 46u);
    std::size_t characters = 0;
    for (const auto &line : lines)
        characters += static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    EXPECT_EQ(saved.size(), characters + 2 * lines.size());
    EXPECT_EQ(saved.substr(0, 2), "\xC8\xF1"); // "Ис": no byte-order mark
    EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
    EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
}

TEST_F(ReportFile, SavingAgainReplacesTheFileAndKeepsItsPermissions) {
    const fs::path fresh = dir / "new.txt";
    const mode_t mask = ::umask(022);
    const bool created = WriteReportFile(lines, fresh).ok;
    ::umask(mask);
    ASSERT_TRUE(created);
    EXPECT_EQ(Mode(fresh), 0644u);

    const fs::path path = dir / "Диагноз.txt";
    WriteBytes(path, previous);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WriteReportFile(lines, path).ok);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(Mode(path), 0640u);

    TSelection empty = DefaultSelection();
    empty.RG1 = -1;
    empty.B3 = true;
    const ReportLines second = Report(empty);
    ASSERT_TRUE(WriteReportFile(second, path).ok);
    EXPECT_EQ(ReadAll(path), ExpectedBytes(second));
    EXPECT_EQ(Mode(path), 0640u);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"new.txt", "Диагноз.txt"}));
}

TEST_F(ReportFile, WritesThroughASymbolicLink) {
    fs::create_directory(dir / "real");
    WriteBytes(dir / "real" / "report.txt", previous);
    fs::create_symlink("real/report.txt", dir / "link.txt");
    fs::create_symlink("real/later.txt", dir / "dangling.txt");

    for (const char *name : {"link.txt", "dangling.txt"}) {
        const WriteResult result = WriteReportFile(lines, dir / name);
        EXPECT_TRUE(result.ok) << name << ": " << result.message;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(ReadAll(dir / "real" / "report.txt"), bytes);
    EXPECT_EQ(ReadAll(dir / "real" / "later.txt"), bytes);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"dangling.txt", "link.txt", "real"}));
    EXPECT_EQ(Listing(dir / "real"), (std::set<std::string>{"later.txt", "report.txt"}));
}

TEST_F(ReportFile, CannotCreateInAMissingFolderOrOverAFolderOrThroughALinkLoop) {
    fs::create_directory(dir / "sub");
    WriteBytes(dir / "sub" / "inside.txt", previous);
    fs::create_symlink("loop-b", dir / "sub" / "loop-a");
    fs::create_symlink("loop-a", dir / "sub" / "loop-b");
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        {dir / "missing" / "Диагноз.txt", "No such file or directory"},
        {dir / "sub", "Is a directory"},
        {dir / "sub" / "loop-a", "Too many levels of symbolic links"},
    };
    for (const auto &c : cases) {
        const WriteResult result = WriteReportFile(lines, c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, CannotCreate(c.path, c.reason));
    }
    EXPECT_TRUE(fs::is_directory(dir / "sub"));
    EXPECT_EQ(Listing(dir), std::set<std::string>{"sub"});
    EXPECT_EQ(Listing(dir / "sub"), (std::set<std::string>{"inside.txt", "loop-a", "loop-b"}));
    EXPECT_TRUE(fs::is_symlink(dir / "sub" / "loop-a"));
    EXPECT_EQ(ReadAll(dir / "sub" / "inside.txt"), previous);
}

TEST_F(ReportFile, AccessDeniedInAFolderTheUserCannotWrite) {
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    WriteBytes(locked / "Диагноз.txt", previous);
    // As root the folder (0755) and the file (0644) belong to root, and the
    // child writes as "nobody". Otherwise both belong to the user, so only
    // their modes keep the user out.
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod((locked / "Диагноз.txt").c_str(), root ? 0644 : 0444), 0);
    ASSERT_EQ(::chmod(locked.c_str(), root ? 0755 : 0555), 0);

    for (const char *name : {"Диагноз.txt", "new.txt"}) {
        const WriteResult result = WriteInChild(
            lines, locked / name, [] {}, true);
        EXPECT_FALSE(result.ok) << name;
        EXPECT_EQ(result.message, CannotCreate(locked / name, "Permission denied"));
    }
    EXPECT_EQ(ReadAll(locked / "Диагноз.txt"), previous);
    EXPECT_EQ(Listing(locked), std::set<std::string>{"Диагноз.txt"});
}

TEST_F(ReportFile, ReadOnlyFileIsNotReplaced) {
    const fs::path own = dir / "own";
    fs::create_directory(own);
    const fs::path path = own / "Диагноз.txt";
    WriteBytes(path, previous);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    HandToChildUser(own);
    HandToChildUser(path);

    const WriteResult result = WriteInChild(
        lines, path, [] {}, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, CannotCreate(path, "Permission denied"));
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(Mode(path), 0444u);
    EXPECT_EQ(Listing(own), std::set<std::string>{"Диагноз.txt"});
}

TEST_F(ReportFile, WriteThatStopsShortKeepsThePreviousFile) {
    const fs::path path = dir / "Диагноз.txt";
    WriteBytes(path, previous);
    ASSERT_GT(bytes.size(), 1024u);
    const auto limitFileSize = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const WriteResult result = WriteInChild(lines, path, limitFileSize, false);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Stream write error");
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
}

TEST_F(ReportFile, RefusesTextTheCodePageCannotHold) {
    const fs::path path = dir / "Диагноз.txt";
    WriteBytes(path, previous);
    ReportLines foreign = lines;
    foreign[1] = "Τετάρτη, March 5, 2008,  в  02:07 PM";
    for (const fs::path &target : {path, dir / "new.txt"}) {
        const WriteResult result = WriteReportFile(foreign, target);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find("Windows-1251"), std::string::npos) << result.message;
    }
    EXPECT_FALSE(EncodeReport(foreign).has_value());
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
}

TEST_F(ReportFile, RelativePathIsReportedInFull) {
    const auto enterDir = [this] {
        if (::chdir(dir.c_str()) != 0)
            std::abort();
    };
    const WriteResult failed =
        WriteInChild(lines, "./missing/../missing/Диагноз.txt", enterDir, false);
    EXPECT_EQ(failed.message,
              CannotCreate(dir / "missing" / "Диагноз.txt", "No such file or directory"));
    const WriteResult saved = WriteInChild(lines, "Диагноз.txt", enterDir, false);
    EXPECT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(ReadAll(dir / "Диагноз.txt"), bytes);
}

// ---- Saving where replacing the file is impossible, wrong or risky -------

struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const FileId &) const = default;
};

std::optional<FileId> Identify(const fs::path &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino, st.st_uid, st.st_gid, st.st_mode & 07777};
}

// Fills the file system that holds `file` by appending to it until no block
// is left.
void FillBlocks(const fs::path &file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << file;
    const std::string block(1024, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // What one block did not take, a smaller write might.
    while (::write(fd, "f", 1) > 0) {
    }
    ::close(fd);
}

// Uses up the inodes of the file system that holds `folder`.
void FillInodes(const fs::path &folder) {
    for (int i = 0;; ++i) {
        const fs::path name = folder / ("inode-" + std::to_string(i));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ASSERT_EQ(errno, ENOSPC) << name;
            return;
        }
        ::close(fd);
    }
}

// A reader that waits until something arrives in the pipe and then goes
// away without reading, with the pipe's buffer at its smallest.
pid_t ReaderThatLeaves(const fs::path &fifo) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const bool ok = fd >= 0 && ::fcntl(fd, F_SETPIPE_SZ, 4096) >= 0;
        if (::write(ready[1], ok ? "1" : "0", 1) != 1 || !ok)
            ::_exit(1);
        pollfd in{fd, POLLIN, 0};
        ::poll(&in, 1, 10000);
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = '0';
    const bool ready1 = pid > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
    ::close(ready[0]);
    return ready1 ? pid : -1;
}

enum class Outcome {
    Replaced, // saved: a new file took the old one's place
    InPlace,  // saved into the same file, owner and permissions kept
    Kept,     // failed: the old file is byte for byte as it was, or still absent
    Piped,    // sent into a pipe
};

class Saving;

ReportLines Thrice(const ReportLines &lines) {
    ReportLines three;
    for (int i = 0; i < 3; ++i)
        three.insert(three.end(), lines.begin(), lines.end());
    return three;
}

// What a case has set up.
struct Scene {
    explicit Scene(fs::path chosen) : target(std::move(chosen)) {}

    fs::path target;             // the name the user chose
    std::string skip;            // why the case cannot run on this machine
    std::function<void()> check; // what else must hold afterwards
};

struct SaveCase {
    const char *name;
    std::function<Scene(Saving &)> setup;
    bool unprivileged;  // saved as "nobody" when the suite runs as root
    const char *reason; // nullptr: saved; "" : "Stream write error"; else "Cannot create file"
    Outcome outcome;
    unsigned seconds = 10; // the save is stopped after this long
};

void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }

class Saving : public ReportFile, public ::testing::WithParamInterface<SaveCase> {
public:
    using ReportFile::dir;
    using ReportFile::previous;

    // Three reports in one: more than a page, so that it needs more room
    // than a short old file and more than a pipe's smallest buffer, and
    // still less than `previous`.
    const ReportLines report = Thrice(lines);
    const std::string expected = ExpectedBytes(report);

    // Reasons for skipping, or "" when the file system is in place.
    std::string MountTmpfs(const fs::path &at, const char *size) {
        fs::create_directory(at);
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
            return "cannot mount a tmpfs (needs root or CAP_SYS_ADMIN): " +
                   std::string(std::strerror(errno));
        mounts_.push_back(at);
        return {};
    }

    // A 256 KiB ext2 image with 1 KiB blocks, 32 inodes and no blocks kept
    // back for root, mounted through a loop device.
    std::string MountExt2(const fs::path &at) {
        const fs::path image = dir / (at.filename().string() + ".img");
        fs::create_directory(at);
        const std::string make =
            "mkfs.ext2 -q -F -m 0 -b 1024 -N 32 '" + image.string() + "' 256 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return "mkfs.ext2 failed (is e2fsprogs installed?)";
        const std::string mount =
            "mount -o loop '" + image.string() + "' '" + at.string() + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0)
            return "cannot mount a loop image (needs root and loop devices)";
        mounts_.push_back(at);
        return {};
    }

    std::string BindMount(const fs::path &from, const fs::path &onto) {
        if (::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "cannot bind-mount a file (needs root or CAP_SYS_ADMIN): " +
                   std::string(std::strerror(errno));
        mounts_.push_back(onto);
        return {};
    }

    static std::string NeedsRoot() {
        return ::geteuid() == 0 ? std::string() : "needs root to own a file as another user";
    }

    void TearDown() override {
        for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it)
            if (::umount2(it->c_str(), 0) != 0)
                ::umount2(it->c_str(), MNT_DETACH);
        ReportFile::TearDown();
    }

private:
    std::vector<fs::path> mounts_;
};

const std::string kOld = "прежний отчёт\r\n";

const SaveCase kSaveCases[] = {
    {"FullTmpfsExistingFile",
     [](Saving &t) {
         Scene s{t.dir / "full" / "report.txt"};
         s.skip = t.MountTmpfs(t.dir / "full", "64k");
         if (s.skip.empty()) {
             WriteBytes(s.target, t.previous);
             FillBlocks(t.dir / "full" / "filler");
         }
         return s;
     },
     false, "", Outcome::Kept},
    {"FullTmpfsNewFile",
     [](Saving &t) {
         Scene s{t.dir / "full" / "report.txt"};
         s.skip = t.MountTmpfs(t.dir / "full", "64k");
         if (s.skip.empty())
             FillBlocks(t.dir / "full" / "filler");
         return s;
     },
     false, "", Outcome::Kept},
    // ext2 reserves no space ahead: the longer text is first written past
    // the old end.
    {"NoFreeInodesShorterFile",
     [](Saving &t) {
         Scene s{t.dir / "ext2" / "report.txt"};
         s.skip = t.MountExt2(t.dir / "ext2");
         if (s.skip.empty()) {
             WriteBytes(s.target, kOld);
             FillInodes(t.dir / "ext2");
         }
         return s;
     },
     false, nullptr, Outcome::InPlace},
    {"NoFreeInodesNoBlocksShorterFile",
     [](Saving &t) {
         Scene s{t.dir / "ext2" / "report.txt"};
         s.skip = t.MountExt2(t.dir / "ext2");
         if (s.skip.empty()) {
             WriteBytes(s.target, kOld);
             WriteBytes(t.dir / "ext2" / "filler", "");
             FillInodes(t.dir / "ext2");
             FillBlocks(t.dir / "ext2" / "filler");
         }
         return s;
     },
     false, "", Outcome::Kept},
    {"NoFreeInodesNoBlocksLongerFile",
     [](Saving &t) {
         Scene s{t.dir / "ext2" / "report.txt"};
         s.skip = t.MountExt2(t.dir / "ext2");
         if (s.skip.empty()) {
             WriteBytes(s.target, t.previous);
             WriteBytes(t.dir / "ext2" / "filler", "");
             FillInodes(t.dir / "ext2");
             FillBlocks(t.dir / "ext2" / "filler");
         }
         return s;
     },
     false, nullptr, Outcome::InPlace},
    {"NoFreeInodesNewFile",
     [](Saving &t) {
         Scene s{t.dir / "ext2" / "report.txt"};
         s.skip = t.MountExt2(t.dir / "ext2");
         if (s.skip.empty())
             FillInodes(t.dir / "ext2");
         return s;
     },
     false, "No space left on device", Outcome::Kept},
    // The longest name a folder takes: the temporary name does not grow
    // with it.
    {"NameOf255Bytes",
     [](Saving &t) {
         std::string name;
         for (int i = 0; i < 125; ++i)
             name += "Д";
         name += "a.txt";
         Scene s{t.dir / name};
         WriteBytes(s.target, t.previous);
         return s;
     },
     false, nullptr, Outcome::Replaced},
    // As root the folder belongs to root and the file to "nobody", who
    // saves; otherwise the folder's mode keeps the user out of it.
    {"ReadOnlyFolderWritableFile",
     [](Saving &t) {
         const fs::path folder = t.dir / "ro";
         Scene s{folder / "report.txt"};
         fs::create_directory(folder);
         WriteBytes(s.target, t.previous);
         HandToChildUser(s.target);
         fs::permissions(folder, fs::perms(::geteuid() == 0 ? 0755 : 0555));
         return s;
     },
     true, nullptr, Outcome::InPlace},
    {"ReadOnlyFolderWritableFileDiskFull",
     [](Saving &t) {
         const fs::path folder = t.dir / "full" / "ro";
         Scene s{folder / "report.txt"};
         s.skip = t.MountTmpfs(t.dir / "full", "64k");
         if (s.skip.empty()) {
             fs::create_directory(folder);
             WriteBytes(s.target, kOld);
             HandToChildUser(s.target);
             FillBlocks(t.dir / "full" / "filler");
         }
         return s;
     },
     true, "", Outcome::Kept},
    // A writable file of root's in a folder anyone may write, saved by
    // "nobody": the rename is not allowed, nor is giving a new file to root.
    {"StickyFolderAnotherUsersFile",
     [](Saving &t) {
         const fs::path folder = t.dir / "sticky";
         Scene s{folder / "report.txt"};
         s.skip = Saving::NeedsRoot();
         fs::create_directory(folder);
         fs::permissions(folder, fs::perms(01777));
         WriteBytes(s.target, kOld);
         fs::permissions(s.target, fs::perms(0666));
         return s;
     },
     true, nullptr, Outcome::InPlace},
    {"HardLinkedFile",
     [](Saving &t) {
         Scene s{t.dir / "report.txt"};
         WriteBytes(s.target, t.previous);
         fs::create_hard_link(s.target, t.dir / "other name.txt");
         s.check = [&t] { EXPECT_EQ(ReadAll(t.dir / "other name.txt"), t.expected); };
         return s;
     },
     false, nullptr, Outcome::InPlace},
    // Renaming over a mount point is refused (EBUSY).
    {"FileMountedOver",
     [](Saving &t) {
         Scene s{t.dir / "mounted.txt"};
         WriteBytes(s.target, kOld);
         WriteBytes(t.dir / "source.txt", kOld);
         s.skip = t.BindMount(t.dir / "source.txt", s.target);
         s.check = [&t] { EXPECT_EQ(ReadAll(t.dir / "source.txt"), t.expected); };
         return s;
     },
     false, nullptr, Outcome::InPlace},
    {"FifoWithoutReader",
     [](Saving &t) {
         Scene s{t.dir / "pipe"};
         EXPECT_EQ(::mkfifo(s.target.c_str(), 0644), 0);
         return s;
     },
     false, "No such device or address", Outcome::Kept, 1},
    {"FifoWithReader",
     [](Saving &t) {
         Scene s{t.dir / "pipe"};
         EXPECT_EQ(::mkfifo(s.target.c_str(), 0644), 0);
         const int reader = ::open(s.target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
         EXPECT_GE(reader, 0);
         EXPECT_LT(t.expected.size(), 65536u); // fits the pipe's buffer
         s.check = [&t, reader] {
             std::string received(t.expected.size() + 1, '\0');
             const ssize_t n = ::read(reader, received.data(), received.size());
             ::close(reader);
             received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
             EXPECT_EQ(received, t.expected);
         };
         return s;
     },
     false, nullptr, Outcome::Piped},
    // The reader leaves once the pipe is full: the save ends with an error,
    // not with the program killed by SIGPIPE or waiting for ever.
    {"FifoWhoseReaderLeaves",
     [](Saving &t) {
         Scene s{t.dir / "pipe"};
         EXPECT_EQ(::mkfifo(s.target.c_str(), 0644), 0);
         const pid_t reader = ReaderThatLeaves(s.target);
         EXPECT_GT(reader, 0);
         s.check = [reader] {
             int status = 0;
             EXPECT_EQ(::waitpid(reader, &status, 0), reader);
         };
         return s;
     },
     false, "", Outcome::Kept},
};

TEST_P(Saving, OldFileStaysWholeUnlessTheNewReportIsWrittenCompletely) {
    const SaveCase &c = GetParam();
    ASSERT_GT(expected.size(), 4096u);
    ASSERT_LT(expected.size(), previous.size());
    const Scene scene = c.setup(*this);
    if (!scene.skip.empty())
        GTEST_SKIP() << scene.skip;
    ASSERT_FALSE(HasFailure());
    const fs::path folder = scene.target.parent_path();
    const std::set<std::string> listing = Listing(folder);
    const bool existed = fs::exists(scene.target);
    const std::string before =
        existed && fs::is_regular_file(scene.target) ? ReadAll(scene.target) : "";
    const auto id = Identify(scene.target);

    const unsigned seconds = c.seconds;
    const WriteResult result = WriteInChild(
        report, scene.target, [seconds] { ::alarm(seconds); }, c.unprivileged);

    if (!c.reason) {
        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.message, "");
    } else if (*c.reason == '\0') {
        EXPECT_EQ(result.message, "Stream write error");
    } else {
        EXPECT_EQ(result.message, CannotCreate(scene.target, c.reason));
    }

    switch (c.outcome) {
    case Outcome::Replaced:
        EXPECT_EQ(ReadAll(scene.target), expected);
        ASSERT_TRUE(id && Identify(scene.target));
        EXPECT_NE(Identify(scene.target)->ino, id->ino);
        EXPECT_EQ(Identify(scene.target)->mode, id->mode);
        EXPECT_EQ(Identify(scene.target)->uid, id->uid);
        break;
    case Outcome::InPlace:
        EXPECT_EQ(ReadAll(scene.target), expected);
        EXPECT_EQ(Identify(scene.target), id);
        break;
    case Outcome::Kept:
        EXPECT_EQ(fs::exists(scene.target), existed);
        if (existed) {
            EXPECT_EQ(Identify(scene.target), id);
            if (fs::is_regular_file(scene.target)) {
                EXPECT_EQ(ReadAll(scene.target), before);
            }
        }
        break;
    case Outcome::Piped:
        EXPECT_TRUE(fs::is_fifo(scene.target));
        break;
    }
    EXPECT_EQ(Listing(folder), listing) << "no temporary file may be left";
    if (scene.check)
        scene.check();
}

INSTANTIATE_TEST_SUITE_P(RealFileSystems, Saving, ::testing::ValuesIn(kSaveCases),
                         [](const ::testing::TestParamInfo<SaveCase> &info) {
                             return std::string(info.param.name);
                         });

// ---- Metadata: a replacement keeps who may do what ---------------------------

// A file's owner, group, mode and every extended attribute the test can
// read (the access list is "system.posix_acl_access"), as raw bytes.
struct Metadata {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const Metadata &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Metadata &m) {
    out << "uid " << m.uid << ", gid " << m.gid << ", mode " << std::oct << m.mode << std::dec;
    for (const auto &[name, value] : m.attributes) {
        out << ", " << name << "=";
        for (const unsigned char c : value)
            out << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    }
    return out;
}

Metadata ReadMetadata(const fs::path &path) {
    Metadata m;
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    m.uid = st.st_uid;
    m.gid = st.st_gid;
    m.mode = st.st_mode & 07777;
    std::string names(65536, '\0');
    const ssize_t size = ::listxattr(path.c_str(), names.data(), names.size());
    EXPECT_TRUE(size >= 0 || errno == ENOTSUP) << path;
    names.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        std::string value(65536, '\0');
        const ssize_t length = ::getxattr(path.c_str(), name.c_str(), value.data(), value.size());
        EXPECT_GE(length, 0) << name;
        value.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
        m.attributes.emplace_back(name, value);
    }
    std::sort(m.attributes.begin(), m.attributes.end());
    return m;
}

// Runs setfacl (package "acl"); empty, or why it could not.
std::string SetFacl(const std::string &arguments, const fs::path &path) {
    const std::string command = "setfacl " + arguments + " '" + path.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    if (status != 0)
        return "setfacl " + arguments + " failed (status " + std::to_string(status) +
               "): no access lists here, or the acl package is missing";
    return {};
}

std::string SetAttribute(const fs::path &path, const char *name, const std::string &value) {
    if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) != 0)
        return std::string("cannot set ") + name + " here: " + std::strerror(errno);
    return {};
}

std::string GiveTo(const fs::path &path, uid_t uid, gid_t gid) {
    if (::chown(path.c_str(), uid, gid) != 0)
        return "cannot give " + path.string() + " away: " + std::strerror(errno);
    return {};
}

// What a case has set up: the file to save, and the folder's own file made
// as any new file is (only for a new target).
struct MetadataScene {
    explicit MetadataScene(fs::path file = {}, std::string reason = {}, fs::path reference = {})
        : target(std::move(file)), skip(std::move(reason)), madeDirectly(std::move(reference)) {}

    fs::path target;
    std::string skip;
    fs::path madeDirectly;
};

struct MetadataCase {
    const char *name; // says how the file is saved: "Replaced", "InPlace" or "Created"
    std::function<MetadataScene(const fs::path &folder)> setup;
    bool unprivileged; // saved as "nobody" when the suite runs as root
    bool replaced;     // a new file took the name, else written in place
};

void PrintTo(const MetadataCase &c, std::ostream *os) { *os << c.name; }

// A folder for the case, the file "report.txt" in it holding the old text.
fs::path OldFile(const fs::path &folder, mode_t mode) {
    const fs::path path = folder / "report.txt";
    WriteBytes(path, std::string(8192, 'x') + "\r\n");
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

std::string NeedsRootFor(const char *what) {
    return ::geteuid() == 0 ? std::string() : std::string("needs root to ") + what;
}

std::string First(std::initializer_list<std::function<std::string()>> steps) {
    for (const auto &step : steps)
        if (std::string reason = step(); !reason.empty())
            return reason;
    return {};
}

const MetadataCase kMetadataCases[] = {
    // Mode 600 with one more reader: the access list's mask is the group
    // bits, so a plain copy of the mode would give the group read access
    // and take it from that user.
    {"AccessListForOneMoreUserReplaced",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0600)};
         s.skip = SetFacl("-m u:nobody:r", s.target);
         return s;
     },
     false, true},
    {"AccessListSetByItsUnprivilegedOwnerReplaced",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0640)};
         s.skip = First({[&] { return SetFacl("-m u:root:rw,g::-,m::rw", s.target); },
                         [&] { return GiveTo(folder, kNobody, kNobody); },
                         [&] { return GiveTo(s.target, kNobody, kNobody); }});
         return s;
     },
     true, true},
    {"DefaultAccessListOfTheFolderReplaced",
     [](const fs::path &folder) {
         MetadataScene s;
         s.skip = SetFacl("-d -m u:nobody:rw,g::r,o::-", folder);
         s.target = OldFile(folder, 0640);
         return s;
     },
     false, true},
    // The new file is given the folder's default list as any file created
    // there, not the saver's umask alone.
    {"NewFileInAFolderWithADefaultAccessListCreated",
     [](const fs::path &folder) {
         MetadataScene s{folder / "report.txt", SetFacl("-d -m u:nobody:r,g::-,o::-", folder),
                         folder / "made directly.txt"};
         const int fd = ::open(s.madeDirectly.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
         EXPECT_GE(fd, 0);
         ::close(fd);
         return s;
     },
     false, true},
    {"UserAttributesReplaced",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0644)};
         s.skip = First({[&] { return SetAttribute(s.target, "user.pocherkon.tag", "отчёт"); },
                         [&] { return SetAttribute(s.target, "user.pocherkon.empty", ""); }});
         return s;
     },
     false, true},
    {"SecurityAndTrustedAttributesReplaced",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0644)};
         s.skip = First({[] { return NeedsRootFor("set security.* and trusted.*"); },
                         [&] { return SetAttribute(s.target, "security.pocherkon", "label"); },
                         [&] { return SetAttribute(s.target, "trusted.pocherkon", "mark"); }});
         return s;
     },
     false, true},
    // Only a privileged process may set a security.* attribute: the owner
    // saving it gets it written in place rather than lose it.
    {"SecurityAttributeTheOwnerCannotSetInPlace",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0644)};
         s.skip = First({[] { return NeedsRootFor("set security.*"); },
                         [&] { return SetAttribute(s.target, "security.pocherkon", "label"); },
                         [&] { return GiveTo(folder, kNobody, kNobody); },
                         [&] { return GiveTo(s.target, kNobody, kNobody); }});
         return s;
     },
     true, false},
    // A write by a program without privilege takes the set-ID bits off a
    // file: the replacement is given its mode once written.
    {"SetIdBitsReplaced",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0644)};
         s.skip = First({[&] { return GiveTo(folder, kNobody, kNobody); },
                         [&] { return GiveTo(s.target, kNobody, kNobody); }});
         EXPECT_EQ(::chmod(s.target.c_str(), 06750), 0);
         return s;
     },
     true, true},
    // The folder hands its group (here one the saver is not in) to every
    // new file, so the replacement keeps it.
    {"SetGroupIdFolderReplaced",
     [](const fs::path &folder) {
         MetadataScene s{OldFile(folder, 0640)};
         s.skip = First({[] { return NeedsRootFor("give files away"); },
                         [&] { return GiveTo(folder, kNobody, 100); },
                         [&] { return GiveTo(s.target, kNobody, 100); }});
         EXPECT_EQ(::chmod(folder.c_str(), 02775), 0);
         return s;
     },
     true, true},
};

// Where the temporary folder's file system keeps no extended attributes
// (an older tmpfs), the cases run in the current folder, the build tree.
class SavingMetadata : public ReportFile, public ::testing::WithParamInterface<MetadataCase> {
protected:
    void SetUp() override {
        ReportFile::SetUp();
        const fs::path probe = dir / "probe";
        WriteBytes(probe, "");
        const bool kept = ::setxattr(probe.c_str(), "user.pocherkon.probe", "1", 1, 0) == 0;
        fs::remove(probe);
        if (kept)
            return;
        ReportFile::TearDown();
        std::string pattern = (fs::current_path() / "pocherkon-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = fs::canonical(pattern);
        fs::permissions(dir, fs::perms(0755));
    }
};

// Before and after a save the file has the same owner, group, mode, access
// list and extended attributes; and is a new file or the same one as the
// case's name says.
TEST_P(SavingMetadata, ReplacementKeepsOwnerModeAccessListAndAttributes) {
    const MetadataCase &c = GetParam();
    const fs::path folder = dir / "folder";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755));
    const MetadataScene scene = c.setup(folder);
    if (!scene.skip.empty())
        GTEST_SKIP() << scene.skip;
    ASSERT_FALSE(HasFailure());
    const bool existed = fs::exists(scene.target);
    const Metadata before = existed ? ReadMetadata(scene.target) : ReadMetadata(scene.madeDirectly);
    const auto id = Identify(scene.target);
    const std::set<std::string> listing = Listing(folder);

    const WriteResult result = WriteInChild(
        lines, scene.target, [] { ::umask(022); }, c.unprivileged);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadAll(scene.target), bytes);
    EXPECT_EQ(ReadMetadata(scene.target), before);
    if (existed) {
        ASSERT_TRUE(id && Identify(scene.target));
        EXPECT_EQ(Identify(scene.target)->ino != id->ino, c.replaced);
        EXPECT_EQ(Listing(folder), listing) << "no temporary file may be left";
    }
}

INSTANTIATE_TEST_SUITE_P(Linux, SavingMetadata, ::testing::ValuesIn(kMetadataCases),
                         [](const ::testing::TestParamInfo<MetadataCase> &info) {
                             return std::string(info.param.name);
                         });

// Until the replacement holds the old file's permissions exactly, it is the
// saver's alone, whatever the folder's default access list would give a new
// file; from then on it holds them, up to the moment it takes the name.
TEST_F(ReportFile, ReplacementIsTheSaversAloneUntilItHoldsTheOldPermissions) {
    const fs::path folder = dir / "shared";
    fs::create_directory(folder);
    const fs::path path = OldFile(folder, 0600);
    const std::string skip = First({[&] { return SetFacl("-m u:nobody:r", path); },
                                    [&] { return SetFacl("-d -m g::rw,o::r", folder); }});
    if (!skip.empty())
        GTEST_SKIP() << skip;
    const Metadata old = ReadMetadata(path);
    const auto id = Identify(path);

    test::FaultyFiles files({});
    std::vector<test::Call> seen;
    files.watch = [&](test::Call call, detail::Handle file) {
        seen.push_back(call);
        const Metadata now = ReadMetadata("/proc/self/fd/" + std::to_string(file));
        const bool copied = std::count(seen.begin(), seen.end(), test::Call::CopyMetadata) > 0;
        if (call != test::Call::CopyMetadata && copied) {
            EXPECT_EQ(now, old);
        } else {
            EXPECT_EQ(now.mode & 077, 0u) << now; // the access list's mask and others
        }
    };
    detail::Method used = detail::Method::Refuse;
    const WriteResult result = detail::SaveBytes(files, path, bytes, {}, &used);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(used, detail::Method::Replace);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(ReadMetadata(path), old);
    ASSERT_TRUE(id && Identify(path));
    EXPECT_NE(Identify(path)->ino, id->ino);
    EXPECT_EQ(seen, (std::vector<test::Call>{test::Call::WriteAt, test::Call::CopyMetadata,
                                             test::Call::Sync, test::Call::TakeName}));
}

// ---- A new file and a name taken meanwhile -----------------------------------

// What a file system may lack, refused as one that lacks it refuses.
enum class Lack {
    UnnamedFiles,           // O_TMPFILE: EOPNOTSUPP
    RenameWithoutReplacing, // RENAME_NOREPLACE: EINVAL (NFS)
    HardLinks,              // EPERM (vfat, exfat)
};

// Runs `body` in a child process whose system call filter refuses what
// `lacks` names; its reply comes back through a pipe. Nothing where the
// system takes no such filters.
std::optional<std::string> RunLacking(std::initializer_list<Lack> lacks,
                                      const std::function<std::string()> &body) {
    constexpr auto kNumber = static_cast<__u32>(offsetof(seccomp_data, nr));
    // The low half of a 64-bit argument.
    const auto argument = [](unsigned index) {
        return static_cast<__u32>(offsetof(seccomp_data, args) + index * sizeof(__u64) +
                                  (std::endian::native == std::endian::big ? 4 : 0));
    };
    std::vector<sock_filter> filter = {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber)};
    const auto refuse = [&](long call, int error) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(error)));
    };
    // Only where the flags argument has `flag`.
    const auto refuseFlag = [&](long call, unsigned flags, __u32 flag, int error) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<__u32>(call), 0, 4));
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, argument(flags)));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, flag, 0, 1));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | static_cast<__u32>(error)));
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber));
    };
    constexpr auto kUnnamed = static_cast<__u32>(O_TMPFILE & ~O_DIRECTORY);
    for (const Lack lack : lacks)
        switch (lack) {
        case Lack::UnnamedFiles:
            refuseFlag(__NR_openat, 2, kUnnamed, EOPNOTSUPP);
#ifdef __NR_open
            refuseFlag(__NR_open, 1, kUnnamed, EOPNOTSUPP);
#endif
            break;
        case Lack::RenameWithoutReplacing:
            refuseFlag(__NR_renameat2, 4, RENAME_NOREPLACE, EINVAL);
            break;
        case Lack::HardLinks:
            refuse(__NR_linkat, EPERM);
#ifdef __NR_link
            refuse(__NR_link, EPERM);
#endif
            break;
        }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));

    int fds[2];
    if (::pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return "";
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(3);
        const std::string reply = body();
        const ssize_t written = ::write(fds[1], reply.data(), reply.size());
        ::_exit(written == static_cast<ssize_t>(reply.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string reply;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        return std::nullopt;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    return reply;
}

// A new report takes the name the user chose only while nothing has it: a
// file another program made there after the save looked stays as it is, and
// the save is refused with the system's reason, whatever means of naming a
// file the file system lacks. One with none of them has the new file made
// under its name directly.
TEST_F(ReportFile, NewFileNeverReplacesOneMadeMeanwhile) {
    using detail::Method;
    const struct {
        const char *name;
        std::initializer_list<Lack> lacks;
        Method used; // where the name stays free
    } cases[] = {
        {"unnamed file linked to its name", {}, Method::Create},
        {"no unnamed files nor hard links (vfat): renamed without replacing",
         {Lack::UnnamedFiles, Lack::HardLinks},
         Method::Create},
        {"no unnamed files nor such a rename (NFS): linked to its name",
         {Lack::UnnamedFiles, Lack::RenameWithoutReplacing},
         Method::Create},
        {"none of them: made under its name",
         {Lack::UnnamedFiles, Lack::RenameWithoutReplacing, Lack::HardLinks},
         Method::CreateDirect},
    };
    const fs::path path = dir / "Диагноз.txt";
    const auto held = [&] {
        const std::string now = ReadAll(path);
        return now == previous ? "the other program's file"
               : now == bytes  ? "the new report"
                               : "something else";
    };
    // What any new file there gets.
    WriteBytes(path, "");
    const mode_t fresh = Mode(path);
    fs::remove(path);
    for (const auto &c : cases)
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (taken ? ", the name taken meanwhile" : ""));
            std::error_code ec;
            fs::remove(path, ec);
            const auto reply = RunLacking(c.lacks, [&] {
                test::FaultyFiles files({});
                files.watch = [&](test::Call call, detail::Handle) {
                    if (taken && call == test::Call::TakeName && files.Calls(call) == 0)
                        WriteBytes(path, previous);
                };
                Method used = Method::Refuse;
                const WriteResult result = detail::SaveBytes(files, path, bytes, {}, &used);
                return std::to_string(static_cast<int>(used)) + (result.ok ? "+" : "-") +
                       result.message;
            });
            if (!reply)
                GTEST_SKIP() << "no seccomp filters here";
            const std::size_t sign = reply->find_first_of("+-");
            ASSERT_NE(sign, std::string::npos) << *reply;
            const auto used = static_cast<Method>(std::stoi(reply->substr(0, sign)));
            const bool ok = (*reply)[sign] == '+';
            const std::string message = reply->substr(sign + 1);
            if (taken) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(message, CannotCreate(path, std::strerror(EEXIST)));
                EXPECT_STREQ(held(), "the other program's file");
            } else {
                EXPECT_TRUE(ok) << message;
                EXPECT_EQ(used, c.used);
                EXPECT_STREQ(held(), "the new report");
                EXPECT_EQ(Mode(path), fresh);
            }
            EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"})
                << "no temporary file may be left";
        }
}

// ---- Killed saves -------------------------------------------------------------

// A child saves two reports in turn until it is killed at a random moment,
// round after round. The file must always be one of the reports (or the
// file before the first save) whole. The only other file a kill may leave
// is the complete new report under its temporary name, when the kill falls
// between naming it and the rename; the next save removes it.
TEST_F(ReportFile, SaveKilledAtAnyMomentLeavesOldOrNewFileWhole) {
    const fs::path path = dir / "Диагноз.txt";
    TSelection other = DefaultSelection();
    other.RG1 = -1;
    other.B3 = true;
    const ReportLines second = Report(other);
    ASSERT_NE(bytes, ExpectedBytes(second));
    test::KilledSaves saves(path, previous, bytes, ExpectedBytes(second), [&](int i) {
        ASSERT_TRUE(WriteReportFile(i % 2 ? second : lines, path).ok);
    });

    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // One byte when it starts and one after each save.
            ::close(ready[0]);
            if (::write(ready[1], "1", 1) != 1)
                ::_exit(1);
            for (unsigned i = 0;; ++i) {
                WriteReportFile(i % 2 ? second : lines, path);
                if (::write(ready[1], "1", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(ready[1]);
        for (int signals = 0; signals < 1 + test::KilledSaves::SavesFirst(round); ++signals) {
            char signal = 0;
            ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "round " << round;
        }
        std::this_thread::sleep_for(saves.Moment());
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        ASSERT_TRUE(saves.Check(round, static_cast<unsigned long>(pid)));
    }
    ASSERT_TRUE(WriteReportFile(lines, path).ok);
    EXPECT_TRUE(saves.Finish());
    RecordProperty("rounds", kRounds);
    RecordProperty("leftovers", saves.leftovers());
    std::printf("%s\n", saves.Summary().c_str());
}

// A new file is made as any other there, with the umask as it stands. It is
// read without being set: setting it, even back at once, would race with
// every other thread that creates a file meanwhile. The child dies at its
// first umask call.
TEST_F(ReportFile, UmaskIsReadWithoutBeingSet) {
    const fs::path name = dir / detail::TemporaryName(detail::SystemFileSystem().Self(), 7);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::umask(027);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
            ::_exit(2);
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_umask, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(3);
        const detail::Temporary temp{.handle = fd, .name = name};
        ::_exit(detail::SystemFileSystem().SetNewFileMetadata(temp) == 0 ? 0 : 4);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "no seccomp filters here";
    ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "the umask was set";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(Mode(name), 0640u);
}

// Temporary files this machine's processes left are removed by the next
// save in their folder once their process is gone; those of a live process,
// of another machine, another user's and any other file stay.
TEST_F(ReportFile, NextSaveRemovesTemporaryFilesOfDeadProcesses) {
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const std::string here = detail::SystemFileSystem().Self().machine;
    const auto name = [](const std::string &machine, pid_t pid, std::uint32_t random) {
        return detail::TemporaryName({machine, static_cast<unsigned long>(pid)}, random);
    };
    const std::string dead = name(here, gone, 1);
    const std::set<std::string> kept = {
        name(here, ::getppid(), 2),
        name(detail::MachineDigest("another computer"), gone, 3),
        "другой.txt",
    };
    const std::string foreign = name(here, gone, 4);
    const std::string folder = name(here, gone, 5);
    for (const auto &file : kept)
        WriteBytes(dir / file, previous);
    WriteBytes(dir / foreign, previous);
    WriteBytes(dir / dead, bytes);
    fs::create_directory(dir / folder);
    std::set<std::string> expected = kept;
    expected.insert("Диагноз.txt");
    expected.insert(folder);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / foreign).c_str(), kNobody, kNobody), 0);
        expected.insert(foreign);
    }

    ASSERT_TRUE(WriteReportFile(lines, dir / "Диагноз.txt").ok);
    EXPECT_EQ(ReadAll(dir / "Диагноз.txt"), bytes);
    if (!root)
        expected.erase(foreign); // the saver's own: removed as well
    EXPECT_EQ(Listing(dir), expected);
}

TEST(ErrorText, FullStopIsAddedAfterCharactersThatSortAfterIt) {
    const struct {
        std::string message, expected;
    } cases[] = {
        {"Stream write error", "Stream write error."},
        {"Cannot create file \"/x/y.txt\". Permission denied",
         "Cannot create file \"/x/y.txt\". Permission denied."},
        {"Cannot create file \"/x/y.txt\". ", "Cannot create file \"/x/y.txt\". "},
        {"Нет доступа", "Нет доступа."},
        {"ends with a full stop.", "ends with a full stop."},
        {"bracket)", "bracket)"},
        {"exclamation!", "exclamation!"},
        {"dash-", "dash-"},
        {"slash/", "slash/."},
        {"digit 9", "digit 9."},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultErrorText(c.message), c.expected) << c.message;
}

TEST(ErrorText, DescriptionLosesTrailingControlsSpacesAndFullStops) {
    const struct {
        std::string description, expected;
    } cases[] = {
        {"No such file or directory", "No such file or directory"},
        {"Access is denied.\r\n", "Access is denied"},
        {"Отказано в доступе. \t.\n", "Отказано в доступе"},
        {std::string("nul\0\x1F", 5), "nul"},
        {"a.b", "a.b"},
        {"  leading kept", "  leading kept"},
        {"ends!", "ends!"},
        {"...", ""},
        {" . \r\n", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrimErrorDescription(c.description), c.expected) << c.description;
}

} // namespace
} // namespace pocherkon
