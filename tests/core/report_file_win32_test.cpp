#include "model.h"
#include "report.h"
#include "report_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

namespace pocherkon {
namespace {

namespace fs = std::filesystem;

// Paths are made from UTF-8 through char8_t, never through the ANSI code page.
fs::path P(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Utf8Of(const fs::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string ExpectedBytes(const ReportLines &lines) {
    std::string text;
    for (const auto &line : lines)
        text += line + "\r\n";
    return test::ToCp1251(text).value_or("<not in the chart>");
}

std::string ReadAll(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Hidden files included: a temporary file left behind must show up.
std::set<std::string> Listing(const fs::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.insert(Utf8Of(entry.path().filename()));
    return names;
}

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

} // namespace
} // namespace pocherkon
