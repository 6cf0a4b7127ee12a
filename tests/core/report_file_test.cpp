#include "model.h"
#include "report.h"
#include "report_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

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

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::set<std::string> Listing(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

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

// A named pipe stands for any target that is no regular file (a device, say):
// it must be written into, not replaced by a new file.
TEST_F(ReportFile, WritesDirectlyToATargetThatIsNoRegularFile) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_LT(bytes.size(), 65536u); // fits the pipe's buffer, so the writer cannot block

    const WriteResult result = WriteReportFile(lines, fifo);
    EXPECT_TRUE(result.ok) << result.message;
    std::string received(bytes.size() + 1, '\0');
    const ssize_t n = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(received, bytes);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Listing(dir), std::set<std::string>{"pipe"});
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
