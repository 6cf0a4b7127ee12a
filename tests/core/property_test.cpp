/*
 * Feeds ComposeReport 3000 pseudo-random selections, times and name sets and checks what must hold
 * for each report. While it fills a selection from the GroupRules and MarkRules tables, the test
 * keeps its own count of the lines to expect. The first failed check ends the test, and its trace
 * gives the iteration.
 */
#include "report.h"
#include "rules.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

namespace pocherkon {
namespace {

// Any value of any field, with the edges of each group's range mixed in.
TEST(ComposeReportProperty, AnySelectionGivesAWellFormedReport) {
    // The fixed seed repeats the same draws on each run, so a failing iteration can be reached
    // again.
    std::mt19937 random(20260315);
    std::uniform_int_distribution<std::int32_t> anyInt(INT_MIN, INT_MAX);
    std::bernoulli_distribution coin(0.5);

    const DateNames nameSets[] = {DateNames{}, test::RussianNames()};
    for (int iteration = 0; iteration < 3000; ++iteration) {
        TSelection selection;
        int expectedLines = 46;
        for (const auto &group : GroupRules()) {
            const auto n = static_cast<std::int32_t>(group.sentences.size());
            const std::int32_t edges[] = {INT_MIN, INT_MIN + 1, -2,    -1,     0,
                                          n - 1,   n,           n + 1, INT_MAX};
            const std::int32_t index =
                coin(random) ? anyInt(random) : edges[random() % std::size(edges)];
            selection.*group.field = index;
            // An index outside the table drops that group's line: with three sentences, -1 and 3
            // each take one off the 46, while 0 to 2 leave the count alone.
            if (index < 0 || index >= n)
                --expectedLines;
        }
        for (const auto &mark : MarkRules()) {
            selection.*mark.field = coin(random);
            if (selection.*mark.field)
                ++expectedLines;
        }
        // The day is drawn apart from the month, so impossible dates such as 31 February come up
        // too.
        const LocalDateTime when{
            static_cast<int>(random() % 10000),  static_cast<int>(1 + random() % 12),
            static_cast<int>(1 + random() % 31), static_cast<int>(random() % 7),
            static_cast<int>(random() % 24),     static_cast<int>(random() % 60)};
        const DateNames &names = nameSets[iteration % 2];

        const ReportLines lines = ComposeReport(selection, when, names);
        SCOPED_TRACE("iteration " + std::to_string(iteration));
        ASSERT_EQ(static_cast<int>(lines.size()), expectedLines);
        ASSERT_EQ(std::count(lines.begin(), lines.end(), ""), 6);
        for (const auto &line : lines)
            ASSERT_TRUE(test::ToCp1251(line).has_value()) << line;
        ASSERT_EQ(ComposeReport(selection, when, names), lines);
    }
}

} // namespace
} // namespace pocherkon
