// The saving algorithm on the running system's file system, with chosen
// primitives failing: each step of a plan gives way to the next or ends the
// save, and a failure never costs the old file.
#include "faulty_files.h"
#include "model.h"
#include "report.h"
#include "report_file.h"
#include "report_file_save.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pocherkon::detail {

// Printed by the tables' failure messages (report_file_plan_test.cpp).
void PrintTo(Method method, std::ostream *out);

namespace {

namespace fs = std::filesystem;
using test::Call;
using test::Fault;
using test::FaultyFiles;
using test::Listing;
using test::ReadAll;
using test::WriteBytes;

// Any error will do: EIO on Linux, ERROR_ACCESS_DENIED on Windows.
constexpr SystemError kBroken = 5;

class SavingWithFaults : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("pocherkon-faults-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(fs::create_directory(dir));
        dir = fs::canonical(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string CannotCreate(const fs::path &path, FileSystem &files) const {
        return "Cannot create file \"" + test::Utf8Of(path) + "\". " +
               TrimErrorDescription(files.Describe(kBroken));
    }

    fs::path dir;
    const ReportLines lines =
        ComposeReport(DefaultSelection(), {2008, 3, 5, 3, 14, 7}, test::RussianNames());
    const std::string bytes = EncodeReport(lines).value();
    const std::string previous = std::string(8192, 'x') + "\r\n";
};

// A step that could not start gives way to the next one of the plan; one
// that has started ends the save, and its failure keeps the old file.
TEST_F(SavingWithFaults, EachStepGivesWayOrEndsTheSave) {
    ASSERT_LT(bytes.size(), previous.size());
    enum class Left { Previous, New, Nothing };
    const struct {
        const char *name;
        bool exists;
        Method used;
        const char *message; // nullptr: saved; "": "Cannot create file"
        Left left;
        std::vector<Fault> faults;
    } cases[] = {
        {"no temporary file: written in place",
         true,
         Method::InPlace,
         nullptr,
         Left::New,
         {{Call::MakeTemporary, 1, 1, kBroken}}},
        {"metadata not held exactly: written in place",
         true,
         Method::InPlace,
         nullptr,
         Left::New,
         {{Call::CopyMetadata, 1, 1, kBroken}}},
        {"rename refused: written in place",
         true,
         Method::InPlace,
         nullptr,
         Left::New,
         {{Call::TakeName, 1, 1, kBroken}}},
        {"new file, name refused: made directly",
         false,
         Method::CreateDirect,
         nullptr,
         Left::New,
         {{Call::TakeName, 1, 1, kBroken}}},
        {"new file, no temporary file: made directly",
         false,
         Method::CreateDirect,
         nullptr,
         Left::New,
         {{Call::MakeTemporary, 1, 1, kBroken}}},
        {"new file, nothing can be made: refused",
         false,
         Method::CreateDirect,
         "",
         Left::Nothing,
         {{Call::MakeTemporary, 1, 1, kBroken}, {Call::CreateExclusive, 1, 1, kBroken}}},
        {"new file made directly, disk full",
         false,
         Method::CreateDirect,
         "Stream write error",
         Left::Nothing,
         {{Call::MakeTemporary, 1, 1, kBroken}, {Call::WriteAt, 1, INT_MAX, kBroken}}},
        {"disk full writing the replacement",
         true,
         Method::Replace,
         "Stream write error",
         Left::Previous,
         {{Call::WriteAt, 1, INT_MAX, kBroken}}},
        {"replacement not synced",
         true,
         Method::Replace,
         "Stream write error",
         Left::Previous,
         {{Call::Sync, 1, 1, kBroken}}},
        {"new file not synced",
         false,
         Method::Create,
         "Stream write error",
         Left::Nothing,
         {{Call::Sync, 1, 1, kBroken}}},
        // The first close is the replacement's, after the rename: a lost
        // write reported late (NFS) is still reported.
        {"replacement's close fails",
         true,
         Method::Replace,
         "Stream write error",
         Left::New,
         {{Call::Close, 1, 1, kBroken}}},
        {"rename refused, then the disk fails half-way in place",
         true,
         Method::InPlace,
         "Stream write error",
         Left::Previous,
         {{Call::TakeName, 1, 1, kBroken},
          {Call::WriteAt, 2, 2, 0},
          {Call::WriteAt, 3, 3, kBroken}}},
        {"in place, room refused",
         true,
         Method::InPlace,
         "Stream write error",
         Left::Previous,
         {{Call::MakeTemporary, 1, 1, kBroken}, {Call::Reserve, 1, 1, kBroken}}},
        {"in place, not synced",
         true,
         Method::InPlace,
         "Stream write error",
         Left::Previous,
         {{Call::MakeTemporary, 1, 1, kBroken}, {Call::Sync, 1, 1, kBroken}}},
        {"in place, cutting to length refused",
         true,
         Method::InPlace,
         "Stream write error",
         Left::Previous,
         {{Call::MakeTemporary, 1, 1, kBroken}, {Call::Truncate, 1, 1, kBroken}}},
        {"in place, cannot be opened",
         true,
         Method::InPlace,
         "",
         Left::Previous,
         {{Call::MakeTemporary, 1, 1, kBroken}, {Call::OpenToOverwrite, 1, 1, kBroken}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / test::PathOf("Диагноз.txt");
        std::error_code ec;
        fs::remove(path, ec);
        if (c.exists)
            WriteBytes(path, previous);
        const std::set<std::string> before = Listing(dir);

        FaultyFiles files(c.faults);
        Method used = Method::Refuse;
        const WriteResult result = SaveBytes(files, path, bytes, {}, &used);

        EXPECT_EQ(used, c.used);
        if (!c.message) {
            EXPECT_TRUE(result.ok) << result.message;
        } else {
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message, *c.message ? c.message : CannotCreate(path, files));
        }
        switch (c.left) {
        case Left::Previous:
            EXPECT_EQ(ReadAll(path), previous);
            break;
        case Left::New:
            EXPECT_EQ(ReadAll(path), bytes);
            break;
        case Left::Nothing:
            EXPECT_FALSE(fs::exists(path));
            break;
        }
        std::set<std::string> after = before;
        if (c.left == Left::New)
            after.insert("Диагноз.txt");
        EXPECT_EQ(Listing(dir), after) << "no temporary file may be left";
    }
}

// Where the device fails while the file is written in place, the bytes
// written over are put back from memory; a device that refuses those
// writes too keeps what reached it: the start of the new text over the old
// one, at the old length. A second name (a hard link) makes the save go in
// place.
TEST_F(SavingWithFaults, DeviceErrorInPlaceLeavesTheOldBytes) {
    ASSERT_LT(bytes.size(), previous.size());
    const std::size_t half = bytes.size() / 2;
    const std::string shortOld = "\xEF\xF0\xE5\xE6\xED\xE8\xE9\r\n";
    const struct {
        const char *name;
        std::string old;
        std::vector<Fault> faults;
        std::string left;
    } cases[] = {
        {"fails once, half-way",
         previous,
         {{Call::WriteAt, 1, 1, 0}, {Call::WriteAt, 2, 2, kBroken}},
         previous},
        {"keeps failing from half-way",
         previous,
         {{Call::WriteAt, 1, 1, 0}, {Call::WriteAt, 2, INT_MAX, kBroken}},
         bytes.substr(0, half) + previous.substr(half)},
        {"keeps failing, shorter old file",
         shortOld,
         {{Call::WriteAt, 1, INT_MAX, kBroken}},
         shortOld},
        // Without a reservation (Windows, ext2) the part past the old end
        // is written first.
        {"room past the old end, not over it",
         shortOld,
         {{Call::Reserve, 1, 1, 0}, {Call::WriteAt, 2, INT_MAX, kBroken}},
         shortOld},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir / test::PathOf("Диагноз.txt");
        const fs::path other = dir / test::PathOf("копия.txt");
        std::error_code ec;
        fs::remove(path, ec);
        fs::remove(other, ec);
        WriteBytes(path, c.old);
        fs::create_hard_link(path, other);

        FaultyFiles files(c.faults);
        Method used = Method::Refuse;
        const WriteResult result = SaveBytes(files, path, bytes, {}, &used);

        EXPECT_EQ(used, Method::InPlace);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, "Stream write error");
        EXPECT_EQ(ReadAll(path), c.left);
        EXPECT_EQ(ReadAll(other), c.left);
        EXPECT_EQ(Listing(dir), (std::set<std::string>{"Диагноз.txt", "копия.txt"}));
    }
}

} // namespace
} // namespace pocherkon::detail
