#include "config.h"
#include "model.h"
#include "report.h"
#include "report_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace pocherkon {
namespace {

// One report written out by hand in tests/core/golden/ (Windows-1251, CR LF).
struct Golden {
    const char *file;
    TSelection selection;
    LocalDateTime when;
    DateNames names;
};

DateNames RussianWithSeparator(std::optional<std::string> separator) {
    DateNames names = test::RussianNames();
    names.timeSeparator = std::move(separator);
    return names;
}

DateNames NoLocaleNames() {
    DateNames names;
    names.timeSeparator = ":";
    return names;
}

// Between them the selections choose every option of every group at least
// once: "options-k" takes option k of each group, counted round again from
// the first where a group has fewer than k + 1 options. Dates bring one-digit
// days and hours, midnight and noon, the last minute, a leap day, other and
// empty time separators and the English names that stand in for missing ones.
std::span<const Golden> Goldens() {
    // clang-format off
    static const Golden table[] = {
        {"default.txt", DefaultSelection(), {2008, 3, 5, 3, 14, 7}, test::RussianNames()},
        {"options-0.txt",
         {.RG1 = 0, .RG2 = 0, .RG3 = 0, .RG4 = 0, .RG5 = 0, .RG6 = 0, .RG7 = 0, .RG8 = 0, .RG9 = 0,
          .RG11 = 0, .RG12 = 0, .RG13 = 0, .RG14 = 0, .B1 = true, .B2 = true, .B3 = true, .B4 = true},
         {2009, 1, 2, 5, 0, 5}, test::RussianNames()},
        {"options-1.txt",
         {.RG1 = 1, .RG2 = 1, .RG3 = 1, .RG4 = 1, .RG5 = 1, .RG6 = 1, .RG7 = 1, .RG8 = 1, .RG9 = 1,
          .RG11 = 1, .RG12 = 1, .RG13 = 1, .RG14 = 1, .B1 = true},
         {2011, 10, 1, 6, 9, 30}, test::RussianNames()},
        {"options-2.txt",
         {.RG1 = 2, .RG2 = 2, .RG3 = 2, .RG4 = 2, .RG5 = 2, .RG6 = 2, .RG7 = 2, .RG8 = 2, .RG9 = 2,
          .RG11 = 2, .RG12 = 2, .RG13 = 2, .RG14 = 2, .B2 = true},
         {2019, 12, 30, 1, 12, 0}, NoLocaleNames()},
        {"options-3.txt",
         {.RG1 = 3, .RG2 = 3, .RG3 = 3, .RG4 = 3, .RG5 = 3, .RG6 = 3, .RG7 = 0, .RG8 = 0, .RG9 = 3,
          .RG11 = 0, .RG12 = 3, .RG13 = 3, .RG14 = 3, .B3 = true},
         {2024, 7, 7, 0, 23, 59}, RussianWithSeparator(".")},
        {"options-4.txt",
         {.RG1 = 4, .RG2 = 4, .RG3 = 4, .RG4 = 4, .RG5 = 4, .RG6 = 4, .RG7 = 1, .RG8 = 1, .RG9 = 0,
          .RG11 = 1, .RG12 = 4, .RG13 = 4, .RG14 = 4, .B4 = true},
         {2000, 2, 29, 2, 13, 1}, test::RussianNames()},
        {"options-5.txt",
         {.RG1 = 5, .RG2 = 0, .RG3 = 0, .RG4 = 0, .RG5 = 5, .RG6 = 5, .RG7 = 2, .RG8 = 2, .RG9 = 1,
          .RG11 = 2, .RG12 = 0, .RG13 = 0, .RG14 = 5, .B1 = true, .B3 = true},
         {2015, 6, 4, 4, 7, 45}, RussianWithSeparator("")},
        {"options-6.txt",
         {.RG1 = 0, .RG2 = 1, .RG3 = 1, .RG4 = 1, .RG5 = 6, .RG6 = 6, .RG7 = 0, .RG8 = 0, .RG9 = 2,
          .RG11 = 0, .RG12 = 1, .RG13 = 1, .RG14 = 0, .B2 = true, .B4 = true},
         {2021, 11, 11, 4, 11, 11}, test::RussianNames()},
        {"options-7.txt",
         {.RG1 = 1, .RG2 = 2, .RG3 = 2, .RG4 = 2, .RG5 = 7, .RG6 = 0, .RG7 = 1, .RG8 = 1, .RG9 = 3,
          .RG11 = 1, .RG12 = 2, .RG13 = 2, .RG14 = 1},
         {1999, 12, 31, 5, 12, 59}, test::RussianNames()},
        // Nothing chosen anywhere: the headings alone, then every mark.
        {"no-choice.txt",
         {.RG1 = -1, .RG2 = -1, .RG3 = -1, .RG4 = -1, .RG5 = -1, .RG6 = -1, .RG7 = -1, .RG8 = -1, .RG9 = -1,
          .RG11 = -1, .RG12 = -1, .RG13 = -1, .RG14 = -1, .B1 = true, .B2 = true, .B3 = true, .B4 = true},
         {2026, 8, 9, 0, 20, 0}, test::RussianNames()},
    };
    // clang-format on
    return table;
}

std::string ReadGolden(const char *name) {
    std::ifstream in(std::string(POCHERKON_GOLDEN_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files carry the maker's details a build has unless configured
// otherwise; a build given others expects those in their place.
void PutConfiguredContacts(std::string &golden) {
    const auto replace = [&golden](const std::string &from, const std::string &to) {
        const auto at = golden.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ASSERT_EQ(golden.find(from, at + 1), std::string::npos) << from;
        golden.replace(at, from.size(), to);
    };
    const auto cp1251 = [](std::string_view utf8) { return test::ToCp1251(utf8).value(); };
    replace("\r\n  feedback@pocherkon.example. ", "\r\n  " + cp1251(ContactEmail) + ". ");
    replace(cp1251("сайте pocherkon.example\r\n"), cp1251("сайте ") + cp1251(ContactSite) + "\r\n");
}

// 1-based number of the first line where the two texts differ.
std::size_t FirstDifferentLine(const std::string &a, const std::string &b) {
    const auto end = a.size() < b.size() ? a.size() : b.size();
    const auto at = static_cast<std::size_t>(
        std::mismatch(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(end), b.begin()).first -
        a.begin());
    return 1 + static_cast<std::size_t>(
                   std::count(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

TEST(GoldenReport, EncodedReportMatchesTheFileByteForByte) {
    for (const Golden &g : Goldens()) {
        SCOPED_TRACE(g.file);
        std::string expected = ReadGolden(g.file);
        ASSERT_FALSE(expected.empty()) << "missing or empty: " << POCHERKON_GOLDEN_DIR;
        PutConfiguredContacts(expected);
        const auto actual = EncodeReport(ComposeReport(g.selection, g.when, g.names));
        ASSERT_TRUE(actual.has_value());
        EXPECT_EQ(*actual, expected)
            << "first difference in line " << FirstDifferentLine(*actual, expected);
    }
}

// Keeps the table honest when groups or options change.
TEST(GoldenReport, TableChoosesEveryOptionAndBothStatesOfEveryMark) {
    for (const GroupModel &group : Groups()) {
        std::set<std::int32_t> chosen;
        for (const Golden &g : Goldens())
            chosen.insert(g.selection.*group.field);
        for (std::size_t option = 0; option < group.options.size(); ++option)
            EXPECT_TRUE(chosen.count(static_cast<std::int32_t>(option)))
                << group.name << " option " << option;
        EXPECT_TRUE(chosen.count(-1)) << group.name;
    }
    for (const MarkModel &mark : Marks()) {
        const auto ticked = std::count_if(Goldens().begin(), Goldens().end(),
                                          [&](const Golden &g) { return g.selection.*mark.field; });
        EXPECT_GT(ticked, 1) << mark.name;
        EXPECT_LT(ticked, static_cast<std::ptrdiff_t>(Goldens().size()) - 1) << mark.name;
    }
}

} // namespace
} // namespace pocherkon
