/*
 * Runs the commands against a host that only records, and checks the functions behind the menu,
 * copying, file names and printing. RunCommand and SaveReport receive a RecordingHost, which
 * answers from its fields and logs its calls in order; a test fills the fields it needs, runs a
 * command and compares the logs. The other functions are checked without a host. The save tests
 * write to disk and are built only when POCHERKON_TEST_SAVERS is defined.
 */
#include "commands.h"

#include "captions.h"
#include "messages.h"
#include "report_file.h"
#include "report_pages.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace pocherkon {
namespace {

// Records every call a command makes, answering from its fields.
class RecordingHost : public Host {
public:
    TSelection answers{};
    LocalDateTime now{2024, 2, 29, 4, 23, 59};
    DateNames names = test::RussianNames();
    // Left empty, it stands for a cancelled Save dialog.
    std::optional<std::filesystem::path> saveName;

    // Names of the called methods in order. Tests compare the whole list, so a superfluous call
    // fails as surely as a missing one.
    std::vector<std::string> calls;
    std::vector<ReportLines> reports;
    std::vector<MessageText> messages;
    std::vector<std::string> errors;
    std::vector<int> quits;

    TSelection Answers() override {
        calls.push_back("Answers");
        return answers;
    }
    void SetAnswers(const TSelection &chosen) override {
        calls.push_back("SetAnswers");
        answers = chosen;
    }
    void ShowReport(const ReportLines &report) override {
        calls.push_back("ShowReport");
        reports.push_back(report);
    }
    void ShowMessage(const MessageText &message) override {
        calls.push_back("ShowMessage");
        messages.push_back(message);
    }
    std::optional<std::filesystem::path> AskSaveName() override {
        calls.push_back("AskSaveName");
        return saveName;
    }
    void ShowError(std::string_view message) override {
        calls.push_back("ShowError");
        errors.emplace_back(message);
    }
    LocalDateTime Now() override {
        calls.push_back("Now");
        return now;
    }
    DateNames LocaleNames() override {
        calls.push_back("LocaleNames");
        return names;
    }
    // Returns to the command instead of ending the process, so the test can look at the status
    // afterwards.
    void Quit(int status) override {
        calls.push_back("Quit");
        quits.push_back(status);
    }
};

std::vector<std::string> Captions(const std::vector<MessageText> &messages) {
    std::vector<std::string> captions;
    for (const MessageText &message : messages)
        captions.emplace_back(message.caption);
    return captions;
}

// The menu as every front-end builds it: the drop-down first on the bar,
// each entry's parent a drop-down that comes before it, every command once.
TEST(MainMenu, EveryEntryHasItsPlace) {
    std::vector<std::string> order;
    std::set<std::string_view> dropDowns;
    std::set<Command> commands;
    for (const MenuEntry &entry : MainMenuEntries()) {
        SCOPED_TRACE(std::string(entry.name));
        order.emplace_back(entry.name);
        // Compares addresses: the lookup has to return the table's own entry, not an equal copy,
        // hence the reference in the loop.
        EXPECT_EQ(FindMenuEntry(entry.name), &entry);
        EXPECT_FALSE(entry.caption.empty());
        // The set holds only the drop-downs already passed, so an entry listed before its parent
        // fails.
        if (!entry.parent.empty()) {
            EXPECT_TRUE(dropDowns.contains(entry.parent)) << "parent " << entry.parent;
        }
        // An entry either runs a command or opens a drop-down. insert() gives false in `second`
        // for a command met before.
        if (entry.command)
            EXPECT_TRUE(commands.insert(*entry.command).second);
        else
            dropDowns.insert(entry.name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"N1", "N3", "N4", "N8", "N6", "N2", "N7", "N5"}));
    // Eight entries with seven distinct commands leave exactly one drop-down.
    EXPECT_EQ(commands.size(), 7u);
    EXPECT_EQ(FindMenuEntry("N9"), nullptr);
    EXPECT_EQ(FindMenuEntry("N7")->caption, kMenuN7);
}

// What each command asks of the front-end, in order.
TEST(Commands, AskTheHostForWhatTheyShow) {
    // The expected captions come from WalkthroughSteps() itself, so the table follows its texts
    // and length; the count at the end is what notices a lost or added step.
    std::vector<std::string> walkthrough;
    for (const MessageText &step : WalkthroughSteps())
        walkthrough.emplace_back(step.caption);
    const struct {
        Command command;
        std::vector<std::string> calls;
        std::vector<std::string> boxes;
    } cases[] = {
        {Command::About, {"ShowMessage"}, {std::string(AboutMessage().caption)}},
        {Command::Source, {"ShowMessage"}, {std::string(SourceMessage().caption)}},
        {Command::Needed, {"ShowMessage"}, {std::string(NeededMessage().caption)}},
        {Command::Walkthrough, std::vector<std::string>(walkthrough.size(), "ShowMessage"),
         walkthrough},
        {Command::Exit, {"Quit"}, {}},
        {Command::Reset, {"SetAnswers"}, {}},
        {Command::Report, {"Answers", "Now", "LocaleNames", "ShowReport"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command));
        RecordingHost host;
        RunCommand(c.command, host);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(Captions(host.messages), c.boxes);
    }
    EXPECT_EQ(walkthrough.size(), 11u);
}

TEST(Commands, ResetGivesBackTheDefaults) {
    RecordingHost host;
    host.answers.RG1 = 3;
    host.answers.RG7 = -1;
    host.answers.B2 = true;
    RunCommand(Command::Reset, host);
    EXPECT_EQ(host.answers, DefaultSelection());
}

TEST(Commands, ExitEndsWithStatusZero) {
    RecordingHost host;
    RunCommand(Command::Exit, host);
    EXPECT_EQ(host.quits, std::vector<int>{0});
}

// The report shown is the one for the answers, the clock and the locale
// the host gave, not some other state.
TEST(Commands, ReportIsComposedFromTheHostsAnswers) {
    RecordingHost host;
    host.answers = DefaultSelection();
    host.answers.RG3 = 2;
    host.answers.B4 = true;
    RunCommand(Command::Report, host);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_EQ(host.reports[0], ComposeReport(host.answers, host.now, host.names));
    // Guards the check above: if the default answers gave the same report, it could not tell
    // whether the host's answers had been used.
    EXPECT_NE(host.reports[0], ComposeReport(DefaultSelection(), host.now, host.names));
}

#ifdef POCHERKON_TEST_SAVERS
class SaveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the tests apart, and the seed can separate runs: with seed 0 the
        // first test works in pocherkon-commands-0-WritesTheChosenFile.
        dir_ = std::filesystem::temp_directory_path() /
               ("pocherkon-commands-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier run that was cut short may have left the same folder behind, and
        // CancelledWritesNothing needs an empty one.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
    const ReportLines report_{"Первая строка", "", "третья"};
};

TEST_F(SaveCommand, WritesTheChosenFile) {
    RecordingHost host;
    host.saveName = dir_ / test::PathOf("отчёт.txt");
    SaveReport(host, report_);
    EXPECT_EQ(host.calls, std::vector<std::string>{"AskSaveName"});
    EXPECT_EQ(test::ReadAll(*host.saveName), *EncodeReport(report_));
}

TEST_F(SaveCommand, CancelledWritesNothing) {
    RecordingHost host;
    SaveReport(host, report_);
    EXPECT_EQ(host.calls, std::vector<std::string>{"AskSaveName"});
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

TEST_F(SaveCommand, FailureGoesToTheErrorBox) {
    RecordingHost host;
    // The folder "missing" is never made, so creating the file fails; the last check makes sure
    // that saving does not create folders in order to succeed.
    host.saveName = dir_ / "missing" / "report.txt";
    SaveReport(host, report_);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"AskSaveName", "ShowError"}));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_TRUE(host.errors[0].starts_with("Cannot create file \"")) << host.errors[0];
    EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}
#endif

// Positions count UTF-16 units as the memos do: a Cyrillic letter is one, a
// character outside the basic plane two.
TEST(SelectedText, FollowsTheMemosPositions) {
    const std::vector<std::string> lines{"ab", "Где", "x\xF0\x9F\x98\x80y"};
    const struct {
        std::string_view separator;
        std::size_t start, end;
        std::string expected;
    } cases[] = {
        {"\n", 0, 2, "ab"},
        {"\n", 1, 4, "b\nГ"},
        {"\n", 3, 6, "Где"},
        {"\r\n", 2, 5, "\r\nГ"},
        {"\n", 7, 10, "x\xF0\x9F\x98\x80"}, // the pair counts as two units
        {"\n", 8, 11, "\xF0\x9F\x98\x80y"},
        {"\n", 4, 100, "де\nx\xF0\x9F\x98\x80y"}, // past the end: to the end
        {"\n", 5, 5, ""},
        {"\n", 50, 60, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.end));
        EXPECT_EQ(SelectedText(lines, c.separator, c.start, c.end), c.expected);
    }
    EXPECT_EQ(SelectedText({}, "\n", 0, 5), "");
}

bool AsciiCaseBlind(std::string_view a, std::string_view b) {
    // The four-iterator form makes names of different length unequal instead of reading past the
    // shorter one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // tolower is undefined for negative values other than EOF, and bytes of UTF-8 Cyrillic
        // letters are negative where char is signed.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}
bool Exact(std::string_view a, std::string_view b) { return a == b; }

// A name typed in the Save dialog is refused when it holds a '"' or when
// the dialog made another name of it.
TEST(TypedNameRefusal, RefusesNamesTheDialogMisread) {
    // The first member lists the folder separators, the second tells whether two names are the
    // same. With '/' alone, "a\b" stays one whole name under the Posix rules.
    const FileNameRules windows{"\\/", &AsciiCaseBlind};
    const FileNameRules posix{"/", &Exact};
    enum Verdict { Accepted, Quote, Unreadable };
    // An added extension is no misreading: "отчет" may come back as "отчет.txt". A lost trailing
    // space is one, and so is a typed path that ends in a separator, while a field left wholly
    // empty is accepted. A quote is refused as such whatever the dialog chose.
    const struct {
        const FileNameRules *rules;
        std::string typed, chosen;
        Verdict verdict;
    } cases[] = {
        {&windows, "a\"b.txt", "C:\\другая\\b.txt", Quote},
        {&windows, "\"a.txt\" \"b.txt\"", "C:\\папка\\a.txt", Quote},
        {&windows, "C:\\папка\\x\"", "C:\\папка\\x", Quote},
        {&windows, "отчет", "C:\\папка\\отчет.txt", Accepted},
        {&windows, "отчет.txt", "C:\\папка\\отчет.txt", Accepted},
        {&windows, "C:\\папка\\отчет", "C:\\папка\\отчет.txt", Accepted},
        {&windows, "Report.TXT", "C:\\папка\\report.txt", Accepted},
        {&windows, "a.txt", "C:\\папка\\b.txt", Unreadable},
        {&windows, "отчет", "C:\\папка\\отчет", Accepted},
        {&windows, "отчет ", "C:\\папка\\отчет.txt", Unreadable},
        {&windows, "", "C:\\папка\\что-то.txt", Accepted}, // nothing typed
        {&windows, "C:\\папка\\", "C:\\папка\\.txt", Unreadable},
        {&posix, "sub/отчет", "/home/u/sub/отчет.txt", Accepted},
        {&posix, "Report.TXT", "/home/u/report.txt", Unreadable},
        {&posix, "a\\b", "/home/u/a\\b.txt", Accepted},
        {&posix, "sub/q\"w.txt", "/home/u/sub/q", Quote},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed + " -> " + c.chosen);
        const auto refusal = TypedNameRefusal(c.typed, c.chosen, *c.rules);
        switch (c.verdict) {
        case Accepted:
            EXPECT_EQ(refusal, std::nullopt);
            break;
        case Quote:
            EXPECT_EQ(refusal, WithName(kQuoteInNameWarning, c.typed));
            break;
        case Unreadable:
            EXPECT_EQ(refusal, WithName(kUnreadableNameWarning, c.typed));
            break;
        }
    }
    EXPECT_EQ(WithName("Файл «%1» не существует.", "C:\\a.txt"), "Файл «C:\\a.txt» не существует.");
}

// The order pages go to the printer for a range and copies the printer's
// driver cannot make itself.
TEST(PageSequence, RangeCopiesAndOrder) {
    // A default job prints the whole report once. Pages 1 to 2 in two copies give 1, 2, 1, 2 when
    // collated and 1, 1, 2, 2 otherwise; last page first turns the pages round but keeps that
    // grouping: 2, 1, 2, 1 and 2, 2, 1, 1. A first page of 0 starts at page 1, and 0 copies still
    // print one.
    const struct {
        PrintJob job;
        int pageCount;
        std::vector<int> expected;
    } cases[] = {
        {{}, 3, {1, 2, 3}},
        {{2, 3, 1, true}, 3, {2, 3}},
        {{2, 9, 1, true}, 3, {2, 3}},       // a range past the end is clipped
        {{4, 5, 1, true}, 3, {}},           // nothing of the report in it
        {{1, 2, 2, true}, 3, {1, 2, 1, 2}}, // collated copies
        {{1, 2, 2, false}, 3, {1, 1, 2, 2}},
        {{0, 1, 0, true}, 1, {1}},
        {{1, 3, 1, true, true}, 3, {3, 2, 1}}, // last page first
        {{1, 2, 2, true, true}, 2, {2, 1, 2, 1}},
        {{1, 2, 2, false, true}, 2, {2, 2, 1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.job.firstPage) + "-" + std::to_string(c.job.lastPage) + " x" +
                     std::to_string(c.job.copies) + (c.job.collate ? " collated" : "") +
                     (c.job.lastPageFirst ? " reversed" : ""));
        EXPECT_EQ(PageSequence(c.job, c.pageCount), c.expected);
    }
}

} // namespace
} // namespace pocherkon
