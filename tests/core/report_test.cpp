/*
 * Checks which line of the composed report each choice affects, and how the date line is worded.
 * Most report tests compose the default selection once as a baseline, change one field through the
 * pointer to member held in the rule tables, and compare the result with an edited copy of that
 * baseline. The clock and the names are fixed, so a difference can come only from the selection.
 * Line positions are worked out from the constants below, which the first test ties to the real
 * output. The date tests call the formatter directly and also look for the same text inside the
 * report.
 */
#include "model.h"
#include "report.h"
#include "rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace pocherkon {
namespace {

using test::RussianNames;

// 14:07 on Wednesday, 5 March 2008.
constexpr LocalDateTime kWhen{2008, 3, 5, 3, 14, 7};

// What each line says is for the golden files; these tests check where the
// lines go and how the selection moves them.
ReportLines Report(const TSelection &selection) {
    return ComposeReport(selection, kWhen, RussianNames());
}

// Line numbers (0-based) of the start state's report: the title, the date,
// a blank, two lines per section, a blank, the marks, three blanks, the
// closing block between two separators.
constexpr std::size_t kFirstHeading = 3;
constexpr std::size_t kFirstMarkLine = 30;
constexpr std::size_t kSections = 13;

// Gives the heading; the section's sentence is one line further. Section 0 has its heading on 3
// and its sentence on 4, section 12 has them on 27 and 28.
std::size_t HeadingLine(std::size_t section) { return kFirstHeading + 2 * section; }

// Tells a sentence from a heading by an indent of exactly three spaces. The size test comes first
// because line[3] must be a real character, so a line of three bare spaces does not count.
bool IsSentenceLine(const std::string &line) {
    return line.size() > 3 && line.compare(0, 3, "   ") == 0 && line[3] != ' ';
}

// Compares line by line so that a failure names the line.
void ExpectLines(const ReportLines &actual, const ReportLines &expected) {
    // A size mismatch leaves only this helper, not the calling test, and keeps the loop from
    // indexing past the shorter report.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

TEST(ComposeReport, StartStateHasTheReportsShape) {
    const ReportLines lines = Report(DefaultSelection());
    ASSERT_EQ(lines.size(), 46u);
    const std::string separator(88, '_');
    std::vector<std::size_t> blanks;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].empty())
            blanks.push_back(i);
    EXPECT_EQ(blanks, (std::vector<std::size_t>{2, 29, 30, 31, 32, 39}));
    EXPECT_EQ(lines[lines.size() - 13], separator);
    EXPECT_EQ(lines.back(), separator);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), separator), 2);
    for (std::size_t section = 0; section < kSections; ++section) {
        const std::string &heading = lines[HeadingLine(section)];
        EXPECT_TRUE(!heading.empty() && heading[0] != ' ') << heading;
        EXPECT_TRUE(IsSentenceLine(lines[HeadingLine(section) + 1]))
            << lines[HeadingLine(section) + 1];
    }
    // Composing again from equal input must give equal lines, so nothing may carry over from one
    // call to the next.
    EXPECT_EQ(Report(DefaultSelection()), lines);
}

TEST(ComposeReport, TickedMarksFollowTheSectionsInOrder) {
    // The count is fixed because the loop over combinations below runs to 16, which is 2 to the
    // power of 4.
    ASSERT_EQ(MarkRules().size(), 4u);
    const ReportLines start = Report(DefaultSelection());
    std::vector<std::string> markLine;
    for (const MarkRule &mark : MarkRules()) {
        // Each mark is ticked alone first, to learn its line without repeating the wording here.
        // The combinations are then built from these learned lines.
        TSelection one = DefaultSelection();
        one.*mark.field = true;
        const ReportLines lines = Report(one);
        ASSERT_EQ(lines.size(), start.size() + 1) << mark.name;
        ASSERT_TRUE(IsSentenceLine(lines[kFirstMarkLine])) << mark.name;
        markLine.push_back(lines[kFirstMarkLine]);
    }
    // The four lines must differ from one another, or a wrong order in the combinations could go
    // unnoticed.
    EXPECT_EQ(std::set<std::string>(markLine.begin(), markLine.end()).size(), markLine.size());

    // Every combination: the ticked marks' lines in B1 .. B4 order.
    for (unsigned ticked = 0; ticked < 16; ++ticked) {
        SCOPED_TRACE("marks " + std::to_string(ticked));
        TSelection selection = DefaultSelection();
        ReportLines expected = start;
        auto at = expected.begin() + kFirstMarkLine;
        for (std::size_t i = 0; i < MarkRules().size(); ++i) {
            if (!(ticked & (1u << i)))
                continue;
            selection.*MarkRules()[i].field = true;
            at = expected.insert(at, markLine[i]) + 1;
        }
        ExpectLines(Report(selection), expected);
    }
}

TEST(ComposeReport, EachOptionChangesOnlyItsGroupsSentence) {
    // Sections and group rules are paired by index, so the counts must match and the rules must
    // stand in the order in which the report prints them.
    ASSERT_EQ(GroupRules().size(), kSections);
    const ReportLines start = Report(DefaultSelection());
    for (std::size_t section = 0; section < kSections; ++section) {
        const GroupRule &rule = GroupRules()[section];
        const std::size_t line = HeadingLine(section) + 1;
        std::set<std::string> sentences;
        for (std::size_t option = 0; option < rule.sentences.size(); ++option) {
            SCOPED_TRACE(std::string(rule.name) + " option " + std::to_string(option));
            TSelection selection = DefaultSelection();
            selection.*rule.field = static_cast<std::int32_t>(option);
            ReportLines lines = Report(selection);
            ASSERT_EQ(lines.size(), start.size());
            EXPECT_TRUE(IsSentenceLine(lines[line])) << lines[line];
            sentences.insert(lines[line]);
            // The sentence that is allowed to change is put back, so the comparison that follows
            // covers the rest of the report and fails if the option altered another line.
            lines[line] = start[line];
            ExpectLines(lines, start);
        }
        // A set drops duplicates, so equal sizes mean that no two options of the group give the
        // same sentence.
        EXPECT_EQ(sentences.size(), rule.sentences.size()) << rule.name;
    }
}

TEST(ComposeReport, IndexOutsideTheOptionsLeavesTheHeadingAlone) {
    const ReportLines start = Report(DefaultSelection());
    for (std::size_t section = 0; section < kSections; ++section) {
        const GroupRule &rule = GroupRules()[section];
        const auto n = static_cast<std::int32_t>(rule.sentences.size());
        // Valid indexes run from 0 to n - 1. The values just outside catch an off-by-one bound,
        // and the two extremes catch a check that overflows or narrows the index.
        for (const std::int32_t index : {-1, -2, INT_MIN, n, n + 1, INT_MAX}) {
            SCOPED_TRACE(std::string(rule.name) + " / index " + std::to_string(index));
            TSelection selection = DefaultSelection();
            selection.*rule.field = index;
            ReportLines expected = start;
            expected.erase(expected.begin() +
                           static_cast<std::ptrdiff_t>(HeadingLine(section) + 1));
            ExpectLines(Report(selection), expected);
        }
    }
}

// An absent separator and an empty one are different inputs: nullopt falls back to a colon, as in
// 09:05, while an empty string is used as given and yields 0905.
DateNames WithSeparator(std::optional<std::string> separator) {
    DateNames names = RussianNames();
    names.timeSeparator = std::move(separator);
    return names;
}

// Applies the change to a fresh copy of the Russian names, so a case states only what differs and
// cannot affect another case.
template <typename Change> DateNames Russian(Change change) {
    DateNames names = RussianNames();
    change(names);
    return names;
}

TEST(FormatDateLine, Cases) {
    // The fields of when are year, month from 1, day, weekday from 0 for Sunday, hour and minute.
    // {1999, 12, 31, 5, 1, 10} is therefore Friday, 31 December, at 01:10.
    struct Case {
        const char *what;
        LocalDateTime when;
        DateNames names;
        std::string expected;
    };
    // Hours 0 and 12 both print as 12, with AM and PM telling them apart, and 13 prints as 01.
    // Hour, minute and year are padded with zeros, the day is not.
    const Case cases[] = {
        {"afternoon", kWhen, RussianNames(), "среда, март 5, 2008,  в  02:07 PM"},
        {"midnight", {2008, 3, 5, 3, 0, 0}, RussianNames(), "среда, март 5, 2008,  в  12:00 AM"},
        {"noon", {2008, 3, 5, 3, 12, 0}, RussianNames(), "среда, март 5, 2008,  в  12:00 PM"},
        {"last minute",
         {2008, 3, 5, 3, 23, 59},
         RussianNames(),
         "среда, март 5, 2008,  в  11:59 PM"},
        {"morning", {2008, 3, 5, 3, 9, 5}, RussianNames(), "среда, март 5, 2008,  в  09:05 AM"},
        {"before noon",
         {2008, 3, 5, 3, 11, 59},
         RussianNames(),
         "среда, март 5, 2008,  в  11:59 AM"},
        {"after noon", {2008, 3, 5, 3, 13, 0}, RussianNames(), "среда, март 5, 2008,  в  01:00 PM"},
        {"last day of year",
         {1999, 12, 31, 5, 1, 10},
         RussianNames(),
         "пятница, декабрь 31, 1999,  в  01:10 AM"},
        {"first day",
         {2026, 1, 1, 4, 8, 0},
         RussianNames(),
         "четверг, январь 1, 2026,  в  08:00 AM"},
        {"three-digit year",
         {999, 3, 5, 3, 9, 5},
         RussianNames(),
         "среда, март 5, 0999,  в  09:05 AM"},
        {"empty separator",
         {2008, 3, 5, 3, 9, 5},
         WithSeparator(""),
         "среда, март 5, 2008,  в  0905 AM"},
        {"no separator",
         {2008, 3, 5, 3, 9, 5},
         WithSeparator(std::nullopt),
         "среда, март 5, 2008,  в  09:05 AM"},
        {"other separator",
         {2008, 3, 5, 3, 9, 5},
         WithSeparator("."),
         "среда, март 5, 2008,  в  09.05 AM"},
        {"case kept", kWhen, Russian([](DateNames &n) {
             // kWhen has weekday 3 and month 3; weekdays are indexed directly but months from 0,
             // hence months[2] for March.
             n.weekdays[3] = "СРЕДА";
             n.months[2] = "Март";
         }),
         "СРЕДА, Март 5, 2008,  в  02:07 PM"},
        {"no names at all", kWhen, DateNames{}, "Wednesday, March 5, 2008,  в  02:07 PM"},
        {"weekday missing", kWhen, Russian([](DateNames &n) { n.weekdays[3].clear(); }),
         "Wednesday, март 5, 2008,  в  02:07 PM"},
        {"month missing", kWhen, Russian([](DateNames &n) { n.months[2].clear(); }),
         "среда, March 5, 2008,  в  02:07 PM"},
        {"weekdays the code page cannot hold", kWhen, Russian([](DateNames &n) {
             // Weekdays and months fall back to English separately, so the month stays Russian
             // here. The later cases spoil a name the date does not use, weekdays[0] or
             // months[11], and still expect English: one bad name rejects its whole set.
             n.weekdays = {"Κυριακή", "Δευτέρα",   "Τρίτη",  "Τετάρτη",
                           "Πέμπτη",  "Παρασκευή", "Σάββατο"};
         }),
         "Wednesday, март 5, 2008,  в  02:07 PM"},
        {"months the code page cannot hold", kWhen, Russian([](DateNames &n) {
             n.months = {"一月", "二月", "三月", "四月", "五月",   "六月",
                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
         }),
         "среда, March 5, 2008,  в  02:07 PM"},
        {"one weekday of the set unencodable", kWhen,
         Russian([](DateNames &n) { n.weekdays[0] = "воскресенье 😀"; }),
         "Wednesday, март 5, 2008,  в  02:07 PM"},
        {"one month of the set not UTF-8", kWhen,
         Russian([](DateNames &n) { n.months[11] = "\xC4\xE5\xEA"; }),
         "среда, March 5, 2008,  в  02:07 PM"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatDateLine(c.when, c.names), c.expected) << c.what;
        // Element 1 is the date line, right after the title, and must match what the formatter
        // returns for the same names.
        EXPECT_EQ(ComposeReport(DefaultSelection(), c.when, c.names)[1], c.expected) << c.what;
    }
}

TEST(FormatDateLine, EnglishNamesStandInForEveryDayAndMonth) {
    const char *const weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
    const char *const months[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    for (int d = 0; d < 7; ++d) {
        // The weekday is set independently of the date, so most of these dates do not exist in the
        // 2008 calendar. The formatter has to print the weekday it is given and not compute one.
        const LocalDateTime when{2008, d + 1, 9, d, 10, 30};
        EXPECT_EQ(FormatDateLine(when, DateNames{}),
                  std::string(weekdays[d]) + ", " + months[d] + " 9, 2008,  в  10:30 AM");
    }
    // The loop above reaches only July, so this one covers all twelve months, with both the
    // English and the Russian names.
    for (int m = 1; m <= 12; ++m) {
        const LocalDateTime when{2008, m, 20, 0, 10, 30};
        EXPECT_EQ(FormatDateLine(when, DateNames{}),
                  std::string("Sunday, ") + months[m - 1] + " 20, 2008,  в  10:30 AM");
        EXPECT_EQ(FormatDateLine(when, RussianNames()),
                  "воскресенье, " + RussianNames().months[static_cast<std::size_t>(m - 1)] +
                      " 20, 2008,  в  10:30 AM");
    }
}

} // namespace
} // namespace pocherkon
