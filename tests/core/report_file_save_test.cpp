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
#include <functional>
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
        // The part past the old end is written first: no room there, and
        // nothing of the old text was touched.
        {"no room past the old end", shortOld, {{Call::WriteAt, 1, INT_MAX, kBroken}}, shortOld},
        {"room past the old end, then failing over it",
         shortOld,
         {{Call::WriteAt, 2, INT_MAX, kBroken}},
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

// A complete report a killed save left is removed by the next save only
// where it is certainly this machine's and its maker certainly gone. Here
// every process id looks gone, as another computer's or container's does:
// only the machine in the name keeps a save in progress elsewhere safe. A
// leftover that is a second name of the file (a kill between linking a new
// file to its name and removing the temporary one) goes before the plan is
// made, so the file is replaced rather than written in place.
TEST_F(SavingWithFaults, OnlyThisMachinesLeftoversOfGoneProcessesAreRemoved) {
    FaultyFiles files({});
    std::set<unsigned long> asked;
    files.processGone = [&](unsigned long id) {
        asked.insert(id);
        return true;
    };
    const TemporaryOwner self = files.Self();
    const unsigned long other = self.process + 4;
    const std::string elsewhere = MachineDigest("another computer");
    ASSERT_NE(elsewhere, self.machine);
    const struct {
        const char *what;
        std::string name;
        bool removed;
        bool secondName = false; // a hard link to the file saved
    } cases[] = {
        {"this machine's, process gone", TemporaryName({self.machine, other}, 1), true},
        {"another machine's", TemporaryName({elsewhere, other}, 2), false},
        {"another machine's, an id unused here", TemporaryName({elsewhere, 3999999}, 3), false},
        {"this process's own", TemporaryName(self, 4), false},
        {"an earlier form without the machine", ".r.txt.~pocherkon-3999999-Zq7Lp2", false},
        {"an earlier Windows form", "~pocherkon-3999999-0badf00d.tmp", false},
        {"this machine's, process gone, a second name of the file",
         TemporaryName({self.machine, other}, 6), true, true},
    };
    const fs::path path = dir / test::PathOf("Диагноз.txt");
    WriteBytes(path, previous);
    std::set<std::string> expected = {"Диагноз.txt"};
    for (const auto &c : cases) {
        if (c.secondName)
            fs::create_hard_link(path, dir / c.name);
        else
            WriteBytes(dir / c.name, bytes);
        if (!c.removed)
            expected.insert(c.name);
    }
    // A folder is never the saver's file, whatever its name.
    const std::string folder = TemporaryName({self.machine, other}, 5);
    fs::create_directory(dir / folder);
    expected.insert(folder);

    Method used = Method::Refuse;
    const WriteResult result = SaveBytes(files, path, bytes, {}, &used);

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(used, Method::Replace);
    EXPECT_EQ(ReadAll(path), bytes);
    const std::set<std::string> left = Listing(dir);
    for (const auto &c : cases)
        EXPECT_EQ(left.count(c.name) == 0, c.removed) << c.what;
    EXPECT_EQ(left, expected);
    EXPECT_EQ(asked, std::set<unsigned long>{other}) << "only this machine's ids mean anything";
}

// The system refuses the name after the temporary file is complete (the
// target was swapped for a folder, or a new name taken meanwhile): the save
// fails as the next step finds the target, and no name made for the
// temporary file is left.
TEST_F(SavingWithFaults, NameRefusedBySystemLeavesNoTemporaryFile) {
    const fs::path path = dir / test::PathOf("Диагноз.txt");
    const struct {
        const char *name;
        bool exists;
        std::function<void()> swap;
    } cases[] = {
        {"file swapped for a folder", true,
         [&] {
             fs::remove(path);
             fs::create_directory(path);
             WriteBytes(path / "inside.txt", previous);
         }},
        {"new name taken meanwhile", false, [&] { WriteBytes(path, previous); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(path, ec);
        if (c.exists)
            WriteBytes(path, previous);
        FaultyFiles files({});
        files.watch = [&](Call call, Handle) {
            if (call == Call::TakeName && files.Calls(Call::TakeName) == 0)
                c.swap();
        };

        const WriteResult result = SaveBytes(files, path, bytes);

        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message.rfind("Cannot create file \"" + test::Utf8Of(path) + "\". ", 0),
                  0u)
            << result.message;
        EXPECT_EQ(Listing(dir), std::set<std::string>{"Диагноз.txt"});
        if (c.exists) {
            EXPECT_EQ(Listing(path), std::set<std::string>{"inside.txt"});
        } else {
            EXPECT_EQ(ReadAll(path), previous);
        }
    }
}

} // namespace
} // namespace pocherkon::detail
