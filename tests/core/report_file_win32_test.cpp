#include "killed_saves.h"
#include "model.h"
#include "report.h"
#include "report_file.h"
#include "report_file_save.h"
#include "system_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pocherkon {
namespace {

namespace fs = std::filesystem;

// Paths are made from UTF-8 through char8_t, never through the ANSI code page.
fs::path P(std::string_view utf8) { return test::PathOf(utf8); }
using test::Utf8Of;

std::string ExpectedBytes(const ReportLines &lines) {
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    return test::ToCp1251(text).value_or("<not in the chart>");
}

using test::Listing;
using test::ReadAll;
using test::WriteBytes;

// What Windows itself says for an error, cut as the message cuts it.
std::string SystemText(DWORD error) {
    wchar_t *buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::wstring wide(buffer, length);
    ::LocalFree(buffer);
    while (!wide.empty() && (wide.back() <= L' ' || wide.back() == L'.'))
        wide.pop_back();
    return Utf8Of(fs::path(wide));
}

std::string CannotCreate(const fs::path &path, DWORD error) {
    return "Cannot create file \"" + Utf8Of(path) + "\". " + SystemText(error);
}

DWORD Attributes(const fs::path &path) { return ::GetFileAttributesW(path.c_str()); }

class ReportFileWindows : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        root = fs::temp_directory_path() /
               ("pocherkon-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(stamp));
        dir = root / P("Отчёты");
        fs::create_directories(dir);
    }

    void TearDown() override {
        std::error_code ec;
        for (const auto &entry : fs::recursive_directory_iterator(root, ec))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(root, ec);
    }

    fs::path root, dir;
    const ReportLines lines =
        ComposeReport(DefaultSelection(), {2008, 3, 5, 3, 14, 7}, test::RussianNames());
    const std::string bytes = ExpectedBytes(lines);
    const std::string previous = std::string(8192, 'x') + "\r\n";
};

TEST_F(ReportFileWindows, WritesWindows1251UnderCyrillicNames) {
    const fs::path path = dir / P("Диагноз.txt");
    const WriteResult result = WriteReportFile(lines, path);
    ASSERT_TRUE(result.ok) << result.message;

    // Found under the name typed as UTF-16, not under a code-page garbling.
    const fs::path wide = root / L"\u041e\u0442\u0447\u0451\u0442\u044b" /
                          L"\u0414\u0438\u0430\u0433\u043d\u043e\u0437.txt";
    EXPECT_EQ(ReadAll(wide), bytes);
    EXPECT_EQ(bytes.substr(0, 2), "\xC8\xF1"); // "Ис"
    EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
    EXPECT_EQ(Attributes(path) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
}

TEST_F(ReportFileWindows, SavingAgainReplacesTheFileAndKeepsItsAttributes) {
    const fs::path path = dir / P("Диагноз.txt");
    const fs::path hidden = dir / P("скрытый.txt");
    WriteBytes(path, previous);
    WriteBytes(hidden, previous);
    ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));

    for (const fs::path &target : {path, hidden})
        ASSERT_TRUE(WriteReportFile(lines, target).ok) << Utf8Of(target);
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(ReadAll(hidden), bytes);
    EXPECT_EQ(Attributes(path) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_NE(Attributes(hidden) & FILE_ATTRIBUTE_HIDDEN, 0u);

    TSelection other = DefaultSelection();
    other.RG1 = -1;
    other.B3 = true;
    const ReportLines second = ComposeReport(other, {2008, 3, 5, 3, 14, 7}, test::RussianNames());
    ASSERT_TRUE(WriteReportFile(second, path).ok);
    EXPECT_EQ(ReadAll(path), ExpectedBytes(second));
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"Диагноз.txt", "скрытый.txt"}));
}

// Wine run as root would let a rename replace it; Windows refuses, and so
// does the writer, before it makes any file.
TEST_F(ReportFileWindows, ReadOnlyFileIsRefusedAndKept) {
    const fs::path path = dir / P("Диагноз.txt");
    WriteBytes(path, previous);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));

    const WriteResult result = WriteReportFile(lines, path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, CannotCreate(path, ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_NE(Attributes(path) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
}

TEST_F(ReportFileWindows, CannotCreateInAMissingFolderOrOverAFolder) {
    fs::create_directory(dir / P("папка"));
    const struct {
        fs::path path;
        DWORD error;
    } cases[] = {
        {dir / P("нет") / P("Диагноз.txt"), ERROR_PATH_NOT_FOUND},
        {dir / P("папка"), ERROR_ACCESS_DENIED},
    };
    for (const auto &c : cases) {
        const WriteResult result = WriteReportFile(lines, c.path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, CannotCreate(c.path, c.error));
    }
    EXPECT_TRUE(fs::is_directory(dir / P("папка")));
    EXPECT_EQ(Listing(dir), std::set<std::string>{"папка"});
}

TEST_F(ReportFileWindows, RelativePathIsReportedInFull) {
    wchar_t saved[MAX_PATH * 4];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH * 4, saved), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.c_str()));
    const WriteResult failed = WriteReportFile(lines, P("./нет/../нет/Диагноз.txt"));
    const WriteResult written = WriteReportFile(lines, P("Диагноз.txt"));
    ::SetCurrentDirectoryW(saved);

    EXPECT_EQ(failed.message,
              CannotCreate(dir / P("нет") / P("Диагноз.txt"), ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(written.ok) << written.message;
    EXPECT_EQ(ReadAll(dir / P("Диагноз.txt")), bytes);
}

// Another program holding the file without delete sharing blocks the
// replacement; the file is then written in place where the program's own
// sharing allows it, and refused with the system's reason where not.
TEST_F(ReportFileWindows, FileOpenElsewhereIsWrittenInPlaceOrRefused) {
    const fs::path shared = dir / P("общий.txt");
    const fs::path locked = dir / P("занят.txt");
    WriteBytes(shared, previous);
    WriteBytes(locked, previous);
    const HANDLE reader =
        ::CreateFileW(shared.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    const WriteResult inPlace = WriteReportFile(lines, shared);
    const WriteResult refused = WriteReportFile(lines, locked);

    // The reader sees the new text through its open handle: the same file.
    std::string seen(bytes.size() + 16, '\0');
    DWORD got = 0;
    ::ReadFile(reader, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
    seen.resize(got);
    ::CloseHandle(reader);
    ::CloseHandle(holder);

    EXPECT_TRUE(inPlace.ok) << inPlace.message;
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(ReadAll(shared), bytes);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.message, CannotCreate(locked, ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadAll(locked), previous);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"занят.txt", "общий.txt"}));
}

TEST_F(ReportFileWindows, HardLinkedFileKeepsItsOtherName) {
    const fs::path path = dir / P("Диагноз.txt");
    const fs::path other = dir / P("копия.txt");
    WriteBytes(path, previous);
    ASSERT_TRUE(::CreateHardLinkW(other.c_str(), path.c_str(), nullptr));

    const WriteResult result = WriteReportFile(lines, path);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(ReadAll(other), bytes);
    EXPECT_EQ(Listing(dir), (std::set<std::string>{"Диагноз.txt", "копия.txt"}));
}

// The temporary name does not grow with the target's, so the longest name
// the file system takes is still saved by replacement.
TEST_F(ReportFileWindows, LongestNameIsSaved) {
    const std::string name = std::string(251, 'a') + ".txt";
    const fs::path path = dir / name;
    WriteBytes(path, previous);
    const WriteResult result = WriteReportFile(lines, path);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(Listing(dir), std::set<std::string>{name});
}

// A device is written to, not replaced, and saving to it returns at once.
TEST_F(ReportFileWindows, DeviceIsWrittenDirectly) {
    wchar_t saved[MAX_PATH * 4];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH * 4, saved), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(dir.c_str()));
    const WriteResult result = WriteReportFile(lines, "NUL");
    ::SetCurrentDirectoryW(saved);

    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(Listing(dir).empty());
}

// ---- Paths as Windows means them ------------------------------------------

// The same bytes the writer shows for a wide path: UTF-8, a lone surrogate
// as U+FFFD.
std::string Shown(const std::wstring &wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const auto c = static_cast<char16_t>(wide[i]);
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() &&
                          static_cast<char16_t>(wide[i + 1]) >= 0xDC00 &&
                          static_cast<char16_t>(wide[i + 1]) <= 0xDFFF;
        if (pair) {
            out += Utf8Of(fs::path(wide.substr(i, 2)));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += "\xEF\xBF\xBD";
        } else {
            out += Utf8Of(fs::path(std::wstring(1, wide[i])));
        }
    }
    return out;
}

// What messages show of a wide text: the system's conversion, with a lone
// surrogate as U+FFFD, byte for byte as worked out above.
TEST(SystemText, WideTextInUtf8) {
    const std::wstring texts[] = {
        L"",
        L"\u0414\u0438\u0430\u0433\u043d\u043e\u0437.txt",
        std::wstring(L"a") + wchar_t(0xD800) + L"b",
        std::wstring(1, wchar_t(0xDC00)) + L"x",
        std::wstring(L"z") + wchar_t(0xDBFF),
        std::wstring(L"pair ") + wchar_t(0xD83D) + wchar_t(0xDE00),
        std::wstring(L"low before high ") + wchar_t(0xDE00) + wchar_t(0xD83D),
    };
    for (const std::wstring &text : texts)
        EXPECT_EQ(ToUtf8(text), Shown(text)) << Shown(text);
}

// The system's description as an error box shows it: no trailing line
// break, space or full stop; nothing for a code the system has no text for.
TEST(SystemText, ErrorDescriptionTrimmed) {
    for (const DWORD error : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL}) {
        const std::string text = SystemErrorDescription(error);
        ASSERT_FALSE(text.empty()) << error;
        EXPECT_GT(static_cast<unsigned char>(text.back()), ' ') << text;
        EXPECT_NE(text.back(), '.') << text;
    }
    EXPECT_EQ(SystemErrorDescription(0x2FFFFFFF), "");
}

std::set<std::wstring> WideListing(const fs::path &folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = ::FindFirstFileW((folder.wstring() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

class CurrentFolder {
public:
    explicit CurrentFolder(const fs::path &folder) {
        ::GetCurrentDirectoryW(MAX_PATH * 4, saved_);
        ok_ = ::SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { ::SetCurrentDirectoryW(saved_); }
    bool ok() const { return ok_; }

private:
    wchar_t saved_[MAX_PATH * 4] = {};
    bool ok_ = false;
};

// Every form of path is saved where Windows opens it, or refused with the
// message naming it in full; a network path that cannot be reached never
// becomes a file on the current drive.
TEST_F(ReportFileWindows, PathsAreSavedWhereWindowsOpensThemOrRefused) {
    const std::wstring here = dir.wstring();
    const std::wstring drive = here.substr(0, 2); // "C:"
    const std::wstring server = L"pocherkon-no-such-server";
    const struct {
        const char *name;
        std::wstring path;
        std::wstring savedAs; // in `dir`; empty when it must be refused
        std::wstring shown;   // the full path in the refusal
    } cases[] = {
        {"extended-length", L"\\\\?\\" + here + L"\\\u0434\u043b\u0438\u043d\u043d\u044b\u0439.txt",
         L"\u0434\u043b\u0438\u043d\u043d\u044b\u0439.txt", L""},
        {"drive-relative", drive + L"\u0434\u0438\u0441\u043a.txt", L"\u0434\u0438\u0441\u043a.txt",
         L""},
        {"relative, up and back", L"..\\" + dir.filename().wstring() + L"\\up.txt", L"up.txt", L""},
        {"forward slashes", here + L"/sub/../slash.txt", L"slash.txt", L""},
        {"network share",
         L"\\\\" + server + L"\\share\\\u0414\u0438\u0430\u0433\u043d\u043e\u0437.txt", L"",
         L"\\\\" + server + L"\\share\\\u0414\u0438\u0430\u0433\u043d\u043e\u0437.txt"},
        {"network share, slashes", L"//" + server + L"/share/x.txt", L"",
         L"\\\\" + server + L"\\share\\x.txt"},
        {"extended network share", L"\\\\?\\UNC\\" + server + L"\\share\\x.txt", L"",
         L"\\\\?\\UNC\\" + server + L"\\share\\x.txt"},
    };
    const CurrentFolder inDir(dir);
    ASSERT_TRUE(inDir.ok());
    std::set<std::wstring> expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const WriteResult result = WriteReportFile(lines, fs::path(c.path));
        if (c.savedAs.empty()) {
            EXPECT_FALSE(result.ok);
            const std::string start = "Cannot create file \"" + Shown(c.shown) + "\". ";
            EXPECT_EQ(result.message.substr(0, start.size()), start);
            EXPECT_GT(result.message.size(), start.size()); // with the system's reason
        } else {
            EXPECT_TRUE(result.ok) << result.message;
            EXPECT_EQ(ReadAll(dir / c.savedAs), bytes);
            expected.insert(c.savedAs);
        }
        EXPECT_EQ(WideListing(dir), expected);
    }
    // Not on the current drive, nor under the current folder.
    EXPECT_EQ(::GetFileAttributesW((drive + L"\\" + server).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(::GetFileAttributesW((here + L"\\" + server).c_str()), INVALID_FILE_ATTRIBUTES);
}

// A named pipe is a device: written to, never replaced.
TEST_F(ReportFileWindows, NamedPipeIsWrittenTo) {
    const std::wstring name =
        L"\\\\.\\pipe\\pocherkon-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 65536, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        ::ConnectNamedPipe(pipe, nullptr);
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
            received.append(buffer, got);
    });
    const WriteResult result = WriteReportFile(lines, fs::path(name));
    reader.join();
    ::CloseHandle(pipe);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(received, bytes);
}

// A pipe whose server never reads: the save gives up after a short while
// with "Stream write error" instead of holding the window. The wait for it
// is only a guard against a hang.
TEST_F(ReportFileWindows, PipeNobodyReadsEndsInStreamWriteError) {
    const std::wstring name =
        L"\\\\.\\pipe\\pocherkon-stuck-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE pipe = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    // About a megabyte: more than any pipe buffer takes.
    ReportLines many;
    for (int i = 0; i < 300; ++i)
        many.insert(many.end(), lines.begin(), lines.end());
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    WriteResult result;
    std::thread saver([&] {
        result = WriteReportFile(many, fs::path(name));
        ::SetEvent(done);
    });
    const bool returned = ::WaitForSingleObject(done, 120000) == WAIT_OBJECT_0;
    // A save still blocked is let go by taking its pipe away.
    ::CloseHandle(pipe);
    saver.join();
    ::CloseHandle(done);
    EXPECT_TRUE(returned) << "the save was still waiting for the reader";
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "Stream write error");
}

// A file whose access list lets the user read but not write it, in a folder
// where the user may make and delete files: the replacement a rename would
// allow is refused, and the file kept. Wine keeps access lists as Unix
// modes and, run as root, lets every file be written: only Windows itself
// can show it.
TEST_F(ReportFileWindows, FileTheAccessListKeepsFromWritingIsRefused) {
    const fs::path path = dir / P("чужой.txt");
    WriteBytes(path, previous);
    std::vector<unsigned char> buffer(1024);
    auto *acl = reinterpret_cast<PACL>(buffer.data());
    ASSERT_TRUE(::InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION));
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    PSID everyone = nullptr;
    ASSERT_TRUE(
        ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone));
    ASSERT_TRUE(::AddAccessAllowedAce(
        acl, ACL_REVISION, FILE_GENERIC_READ | DELETE | READ_CONTROL | WRITE_DAC, everyone));
    const DWORD set =
        ::SetNamedSecurityInfoW(const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, acl, nullptr);
    ::FreeSid(everyone);
    ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
    const HANDLE probe = ::CreateFileW(path.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        GTEST_SKIP() << "this system lets the file be written whatever its access list says";
    }

    const WriteResult result = WriteReportFile(lines, path);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, CannotCreate(path, ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"чужой.txt"});
}

// A name with a lone surrogate, which NTFS takes, is saved under exactly
// that name or refused with the message showing U+FFFD; never an exception.
TEST_F(ReportFileWindows, LoneSurrogatesAreSavedOrRefusedNeverThrown) {
    const std::wstring names[] = {
        std::wstring(L"a") + wchar_t(0xD800) + L"b.txt",
        std::wstring(1, wchar_t(0xDC00)) + L".txt",
        std::wstring(L"\u0434") + wchar_t(0xDBFF),
        std::wstring(L"pair ") + wchar_t(0xD83D) + wchar_t(0xDE00) + L".txt",
    };
    std::set<std::wstring> expected;
    for (const auto &name : names) {
        SCOPED_TRACE(Shown(name));
        const fs::path path = dir.wstring() + L"\\" + name;
        WriteResult result;
        EXPECT_NO_THROW(result = WriteReportFile(lines, path));
        if (result.ok) {
            expected.insert(name);
            const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                              OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            std::string seen(bytes.size() + 16, '\0');
            DWORD got = 0;
            ::ReadFile(file, seen.data(), static_cast<DWORD>(seen.size()), &got, nullptr);
            ::CloseHandle(file);
            seen.resize(got);
            EXPECT_EQ(seen, bytes);
        } else {
            const std::string start = "Cannot create file \"" + Shown(path.wstring()) + "\". ";
            EXPECT_EQ(result.message.substr(0, start.size()), start);
            EXPECT_NE(result.message.find("\xEF\xBF\xBD"), std::string::npos);
        }
        EXPECT_EQ(WideListing(dir), expected);
    }
}

// ---- Keeping the old file ---------------------------------------------------

std::uint64_t FileIndex(const fs::path &path) {
    const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = file != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(file, &info);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    return ok ? (std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow) : 0;
}

// A reader that opens the file without delete sharing (as most editors and
// viewers do) and lets go after a while: the save waits for it and
// replaces the file whole; one that holds on longer than the save waits
// gets the new text written in place.
TEST_F(ReportFileWindows, ReaderHoldingTheFileIsWaitedForThenWrittenInPlace) {
    const struct {
        const char *name;
        int holdMs;     // how long the reader keeps the file open
        int patienceMs; // how long the save waits for it
        detail::Method method;
    } cases[] = {
        {"lets go after 300 ms", 300, 5000, detail::Method::Replace},
        {"holds on", 3000, 200, detail::Method::InPlace},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / P("Диагноз.txt");
        WriteBytes(path, previous);
        const std::uint64_t before = FileIndex(path);
        const HANDLE opened = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread reader([&] {
            const HANDLE file =
                ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
            ::SetEvent(opened);
            ::WaitForSingleObject(release, static_cast<DWORD>(c.holdMs));
            ::CloseHandle(file);
        });
        ASSERT_EQ(::WaitForSingleObject(opened, 60000), WAIT_OBJECT_0);
        detail::Method used = detail::Method::Refuse;
        detail::SaveSettings settings;
        settings.sharingPatience = std::chrono::milliseconds(c.patienceMs);
        const WriteResult result =
            detail::SaveBytes(detail::SystemFileSystem(), path, bytes, settings, &used);
        ::SetEvent(release);
        reader.join();
        ::CloseHandle(opened);
        ::CloseHandle(release);

        EXPECT_TRUE(result.ok) << result.message;
        EXPECT_EQ(used, c.method);
        EXPECT_EQ(ReadAll(path), bytes);
        EXPECT_EQ(FileIndex(path) != before, c.method == detail::Method::Replace);
        EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
    }
}

// A drive that is really full: a small file system that
// tests/core/full_drive.sh maps to a drive letter. Written in place (a
// second name), replaced, or new, the save ends in "Stream write error"
// with the old file as it was and nothing else left on the drive. The test
// exists only in runs given that drive, so that no other run lists it.
class FullDrive : public ReportFileWindows {
public:
    explicit FullDrive(std::string drive) : drive_(std::move(drive)) {}
    void TestBody() override;

private:
    std::string drive_;
};

const bool kFullDriveListed = [] {
    const char *drive = std::getenv("POCHERKON_FULL_DRIVE");
    if (!drive || !*drive)
        return false;
    const std::string letter = drive;
    ::testing::RegisterTest("FullDrive", "KeepsTheOldFile", nullptr, nullptr, __FILE__, __LINE__,
                            [letter]() -> FullDrive * { return new FullDrive(letter); });
    return true;
}();

void FullDrive::TestBody() {
    const fs::path folder =
        fs::path(drive_ + "\\") / ("full-" + std::to_string(::GetCurrentProcessId()));
    const std::string shortOld = "\xEF\xF0\xE5\xE6\xED\xE8\xE9\r\n";
    // More than the page the old file already has.
    ReportLines longer;
    for (int i = 0; i < 3; ++i)
        longer.insert(longer.end(), lines.begin(), lines.end());
    ASSERT_GT(ExpectedBytes(longer).size(), 4096u);
    const struct {
        const char *name;
        bool exists, linked;
    } cases[] = {
        {"in place, second name", true, true},
        {"replaced", true, false},
        {"new file", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::create_directories(folder);
        const fs::path path = folder / P("Диагноз.txt");
        if (c.exists)
            WriteBytes(path, shortOld);
        if (c.linked) {
            ASSERT_TRUE(::CreateHardLinkW((folder / L"second.txt").c_str(), path.c_str(), nullptr));
        }
        {
            const fs::path filler = folder / L"filler";
            const HANDLE file =
                ::CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            const std::string block(1024, 'f');
            DWORD written = 0;
            for (std::size_t size : {block.size(), std::size_t{1}})
                while (
                    ::WriteFile(file, block.data(), static_cast<DWORD>(size), &written, nullptr) &&
                    written == size) {
                }
            ::CloseHandle(file);
        }
        const std::set<std::string> before = Listing(folder);

        const WriteResult result = WriteReportFile(longer, path);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Stream write error");
        EXPECT_EQ(fs::exists(path), c.exists);
        if (c.exists) {
            EXPECT_EQ(ReadAll(path), shortOld);
        }
        EXPECT_EQ(Listing(folder), before);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

struct Dacl {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL dacl = nullptr;
    explicit Dacl(const fs::path &path) {
        ::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &dacl, nullptr, &descriptor);
    }
    ~Dacl() { ::LocalFree(descriptor); }
    std::string Bytes() const {
        if (!dacl)
            return "<none>";
        std::string out;
        for (WORD i = 0; i < dacl->AceCount; ++i) {
            void *ace = nullptr;
            if (::GetAce(dacl, i, &ace))
                out.append(static_cast<const char *>(ace),
                           static_cast<const ACE_HEADER *>(ace)->AceSize);
        }
        return out;
    }
};

// A file only its owner may read stays so: the replacement takes the old
// access list, or where the file system cannot hold it exactly (Wine keeps
// Unix modes), the file is written in place.
TEST_F(ReportFileWindows, OwnerOnlyFileKeepsItsAccessList) {
    const fs::path path = dir / P("личный.txt");
    WriteBytes(path, previous);
    {
        const Dacl old(path);
        ASSERT_NE(old.dacl, nullptr);
        // Only the first entry (the owner's or the system's) is kept.
        void *first = nullptr;
        ASSERT_TRUE(::GetAce(old.dacl, 0, &first));
        std::vector<unsigned char> buffer(1024);
        auto *acl = reinterpret_cast<PACL>(buffer.data());
        ASSERT_TRUE(::InitializeAcl(acl, static_cast<DWORD>(buffer.size()), ACL_REVISION));
        ASSERT_TRUE(::AddAce(acl, ACL_REVISION, MAXDWORD, first,
                             static_cast<const ACE_HEADER *>(first)->AceSize));
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(first);
        ASSERT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        ASSERT_EQ(
            ::SetNamedSecurityInfoW(const_cast<wchar_t *>(path.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, acl, nullptr),
            static_cast<DWORD>(ERROR_SUCCESS));
    }
    const std::string before = Dacl(path).Bytes();
    const WriteResult result = WriteReportFile(lines, path);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadAll(path), bytes);
    EXPECT_EQ(Dacl(path).Bytes(), before);
    EXPECT_EQ(Listing(dir), std::set<std::string>{"личный.txt"});
}

// ---- Killed saves -------------------------------------------------------------

// The saver runs in a program of its own that saves two reports in turn
// until it is terminated at a random moment, round after round. The file
// must always be one report (or the file before the first save) whole; the
// only other file a kill may leave is the complete report under its
// temporary name, when the kill falls between unmarking it for deletion and
// the rename, and the next save removes that.
// Not in the i686 build: here it runs under qemu, where every process start
// takes seconds, so a hundred rounds would take many minutes.
#if !defined(__i386__)
TEST_F(ReportFileWindows, SaveKilledAtAnyMomentLeavesOldOrNewFileWhole) {
    wchar_t self[MAX_PATH * 4];
    ASSERT_NE(::GetModuleFileNameW(nullptr, self, MAX_PATH * 4), 0u);
    const fs::path saver = fs::path(self).parent_path() / L"core_save_loop.exe";
    ASSERT_TRUE(fs::exists(saver)) << Utf8Of(saver);
    const fs::path path = dir / P("Диагноз.txt");
    TSelection other = DefaultSelection();
    other.RG1 = -1;
    other.B3 = true;
    const ReportLines second = ComposeReport(other, {2008, 3, 5, 3, 14, 7}, test::RussianNames());
    test::KilledSaves saves(path, previous, bytes, ExpectedBytes(second), [&](int i) {
        ASSERT_TRUE(WriteReportFile(i % 2 ? second : lines, path).ok);
    });

    constexpr int kRounds = 100;
    for (int round = 0; round < kRounds; ++round) {
        // Released once when the saver starts and once after each save.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        const HANDLE progress = ::CreateSemaphoreW(&inherit, 0, LONG_MAX, nullptr);
        ASSERT_NE(progress, nullptr);
        std::wstring command = L"\"" + saver.wstring() + L"\" \"" + path.wstring() + L"\" " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(progress));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &process));
        const HANDLE waitFor[] = {progress, process.hProcess};
        for (int signals = 0; signals < 1 + test::KilledSaves::SavesFirst(round); ++signals)
            ASSERT_EQ(::WaitForMultipleObjects(2, waitFor, FALSE, 120000), WAIT_OBJECT_0)
                << "the saver stopped, round " << round;
        std::this_thread::sleep_for(saves.Moment());
        ASSERT_TRUE(::TerminateProcess(process.hProcess, 9));
        ASSERT_EQ(::WaitForSingleObject(process.hProcess, 120000), WAIT_OBJECT_0);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(progress);
        ASSERT_TRUE(saves.Check(round, process.dwProcessId));
    }
    ASSERT_TRUE(WriteReportFile(lines, path).ok);
    EXPECT_TRUE(saves.Finish());
    std::printf("%s\n", saves.Summary().c_str());
}
#endif

} // namespace
} // namespace pocherkon
