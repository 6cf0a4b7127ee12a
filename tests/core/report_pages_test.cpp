#include "report_pages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon {
namespace {

// A device measured in millimetres: 25.4 units per inch, so the 15 mm margin
// is 15 units. The whole sheet is printable unless a case says otherwise.
PrintDevice Sheet(double width, double height) {
    return PrintDevice{width, height, 0, 0, width, height, 25.4, 25.4};
}

std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Every character 2 units wide at 10 pt, lines 5 units apart.
PrintFont EvenFont() {
    PrintFont font;
    font.referencePointSize = 10;
    font.textWidth = [](std::string_view text) { return 2.0 * CodePoints(text); };
    font.lineSpacing = 5;
    font.ascent = 4;
    return font;
}

std::string Repeat(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The runs of every page in order.
std::vector<PrintRun> AllRuns(const PrintLayout &layout) {
    std::vector<PrintRun> runs;
    for (const PrintPage &page : layout.pages)
        runs.insert(runs.end(), page.lines.begin(), page.lines.end());
    return runs;
}

TEST(ReportPages, LargestSizeAtWhichTheLongestLineFits) {
    // A 300 mm sheet leaves 270 mm: 135 characters at 10 pt, 168 at 8 pt.
    struct Case {
        std::size_t longest; // characters, Cyrillic
        double size;
        bool wrapped;
    };
    const Case cases[] = {
        {10, 10, false}, {135, 10, false}, {136, 9.5, false}, {142, 9.5, false},
        {143, 9, false}, {168, 8, false},  {169, 8, true},    {400, 8, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.longest);
        const std::vector<std::string> lines{"", "коротко", Repeat("ж", c.longest), "конец"};
        const PrintLayout layout = LayOutReport(lines, Sheet(300, 400), EvenFont());
        EXPECT_DOUBLE_EQ(layout.pointSize, c.size);
        EXPECT_EQ(layout.wrapped, c.wrapped);
        EXPECT_DOUBLE_EQ(layout.area.width, 270);
        // Every run lies inside the text area at the chosen size.
        for (const PrintRun &run : AllRuns(layout)) {
            EXPECT_GE(run.x, layout.area.left);
            EXPECT_LE(run.x + 2.0 * c.size / 10 * CodePoints(run.text) - 1e-9,
                      layout.area.left + layout.area.width);
        }
    }
}

TEST(ReportPages, TrailingSpacesDoNotShrinkTheFont) {
    const std::vector<std::string> lines{Repeat("ж", 135) + "        "};
    const PrintLayout layout = LayOutReport(lines, Sheet(300, 400), EvenFont());
    EXPECT_DOUBLE_EQ(layout.pointSize, 10);
    EXPECT_FALSE(layout.wrapped);
}

TEST(ReportPages, PagesBreakBetweenLinesAndKeepEveryLineInOrder) {
    // 370 mm of text height at 5 mm a line: 74 lines, less a gap and the
    // footer, leaves 72 on a page.
    struct Case {
        std::size_t lines;
        std::size_t pages;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {72, 1}, {73, 2}, {144, 2}, {145, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < c.lines; ++i)
            lines.push_back(i % 3 == 2 ? "" : "строка " + std::to_string(i));
        const PrintLayout layout = LayOutReport(lines, Sheet(300, 400), EvenFont());
        EXPECT_EQ(layout.linesPerPage, 72);
        ASSERT_EQ(layout.pages.size(), c.pages);

        const std::vector<PrintRun> runs = AllRuns(layout);
        ASSERT_EQ(runs.size(), c.lines); // blank lines kept as runs of their own
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].sourceLine, static_cast<int>(i));
            EXPECT_EQ(runs[i].text, lines[i]);
        }
        for (std::size_t p = 0; p < layout.pages.size(); ++p) {
            const PrintPage &page = layout.pages[p];
            ASSERT_LE(page.lines.size(), 72u);
            for (std::size_t r = 0; r < page.lines.size(); ++r) {
                EXPECT_DOUBLE_EQ(page.lines[r].x, 15);
                EXPECT_DOUBLE_EQ(page.lines[r].baseline, 15 + 5.0 * r + 4);
            }
            EXPECT_EQ(page.footerTitle.text, "Почеркон — Врачебное заключение");
            EXPECT_EQ(page.footerPageNumber.text,
                      "стр. " + std::to_string(p + 1) + " из " + std::to_string(c.pages));
            // The footer is the last line of the area, below a blank one.
            EXPECT_DOUBLE_EQ(page.footerTitle.baseline, 15 + 370 - 5 + 4);
            EXPECT_DOUBLE_EQ(page.footerPageNumber.baseline, page.footerTitle.baseline);
            EXPECT_DOUBLE_EQ(page.footerTitle.x, 15);
            EXPECT_DOUBLE_EQ(page.footerPageNumber.x + 2.0 * CodePoints(page.footerPageNumber.text),
                             285);
            EXPECT_EQ(page.footerTitle.sourceLine, -1);
        }
    }
}

TEST(ReportPages, WrappedLineHangsItsLaterPiecesAndKeepsEveryWord) {
    // At 8 pt a character is 1.6 mm: 168 fit the 270 mm line. The line's own
    // three leading spaces and four more indent its later pieces.
    std::string line = "   ";
    for (int word = 0; word < 60; ++word)
        line += std::string(word ? " " : "") + "слово" + std::to_string(word);
    const PrintLayout layout = LayOutReport({line}, Sheet(300, 400), EvenFont());
    ASSERT_TRUE(layout.wrapped);
    ASSERT_EQ(layout.pages.size(), 1u);
    const std::vector<PrintRun> &runs = layout.pages[0].lines;
    ASSERT_GE(runs.size(), 3u);

    std::string joined;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(runs[i].text);
        EXPECT_EQ(runs[i].sourceLine, 0);
        EXPECT_DOUBLE_EQ(runs[i].x, i == 0 ? 15 : 15 + 7 * 1.6);
        EXPECT_LE(runs[i].x + 1.6 * CodePoints(runs[i].text), 285 + 1e-9);
        EXPECT_NE(runs[i].text.back(), ' ');
        if (i > 0) {
            EXPECT_NE(runs[i].text.front(), ' ');
            // Greedy: the next piece's first word would not have fitted.
            const std::string next = runs[i].text.substr(0, runs[i].text.find(' '));
            EXPECT_GT(runs[i - 1].x + 1.6 * CodePoints(runs[i - 1].text + " " + next), 285);
        }
        joined += (i ? " " : "") + runs[i].text;
    }
    EXPECT_EQ(joined, line);
}

TEST(ReportPages, WordLongerThanALineBreaksBetweenCharacters) {
    // 168 characters on the first piece, then (270 - 6.4) / 1.6 = 164.
    const std::string word = Repeat("ж", 400);
    const PrintLayout layout = LayOutReport({word}, Sheet(300, 400), EvenFont());
    const std::vector<PrintRun> &runs = layout.pages.at(0).lines;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, Repeat("ж", 168));
    EXPECT_EQ(runs[1].text, Repeat("ж", 164));
    EXPECT_EQ(runs[2].text, Repeat("ж", 68));
    EXPECT_DOUBLE_EQ(runs[1].x, 15 + 6.4);
}

TEST(ReportPages, WrappedLineMovesWholeToTheNextPage) {
    // At 8 pt 4 mm a line: 92 lines, 90 for the text.
    std::vector<std::string> lines(89, "а");
    lines.push_back(Repeat("ж ", 120)); // two pieces
    lines.push_back("б");
    const PrintLayout layout = LayOutReport(lines, Sheet(300, 400), EvenFont());
    ASSERT_EQ(layout.linesPerPage, 90);
    ASSERT_EQ(layout.pages.size(), 2u);
    EXPECT_EQ(layout.pages[0].lines.size(), 89u);
    ASSERT_EQ(layout.pages[1].lines.size(), 3u);
    EXPECT_EQ(layout.pages[1].lines[0].sourceLine, 89);
    EXPECT_EQ(layout.pages[1].lines[1].sourceLine, 89);
    EXPECT_EQ(layout.pages[1].lines[2].text, "б");
    EXPECT_DOUBLE_EQ(layout.pages[1].lines[0].baseline, 15 + 3.2);
}

TEST(ReportPages, MarginsAreFifteenMillimetresOrTheDevicesOwn) {
    // A4 portrait at 600 dpi across and 300 down; positions are relative to
    // the printable area's corner.
    struct Case {
        const char *name;
        double printableLeft, printableTop, printableRight, printableBottom; // margins, dots
        double left, top, width, height;                                     // expected area
    };
    const double w = 4961, h = 3508; // 210 mm at 600 dpi, 297 mm at 300 dpi
    const double mx = 15 * 600 / 25.4, my = 15 * 300 / 25.4;
    const Case cases[] = {
        {"whole sheet", 0, 0, 0, 0, mx, my, w - 2 * mx, h - 2 * my},
        {"small device margins", 100, 50, 120, 60, mx - 100, my - 50, w - 2 * mx, h - 2 * my},
        {"wide device margins", 500, 200, 400, 300, 0, 0, w - 900, h - 500},
        {"mixed", 500, 10, 0, 300, 0, my - 10, w - 500 - mx, h - my - 300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PrintDevice device{w,
                                 h,
                                 c.printableLeft,
                                 c.printableTop,
                                 w - c.printableLeft - c.printableRight,
                                 h - c.printableTop - c.printableBottom,
                                 600,
                                 300};
        const PrintLayout layout = LayOutReport({"а"}, device, EvenFont());
        EXPECT_NEAR(layout.area.left, c.left, 1e-9);
        EXPECT_NEAR(layout.area.top, c.top, 1e-9);
        EXPECT_NEAR(layout.area.width, c.width, 1e-9);
        EXPECT_NEAR(layout.area.height, c.height, 1e-9);
        // Nothing closer than 15 mm to any edge of the sheet.
        const PrintPage &page = layout.pages.at(0);
        EXPECT_GE(c.printableLeft + page.lines.at(0).x, mx - 1e-9);
        EXPECT_GE(c.printableTop + page.lines.at(0).baseline - 4, my - 1e-9);
        EXPECT_LE(c.printableTop + page.footerTitle.baseline - 4 + 5, h - my + 1e-9);
    }
}

TEST(ReportPages, SizesAndUnusableFontsFromTheCaller) {
    PrintOptions options;
    options.maxPointSize = 11;
    options.minPointSize = 8;
    options.pointSizeStep = 1;
    // 122 characters: 2.2 mm each at 11 pt is 268.4 mm.
    EXPECT_DOUBLE_EQ(
        LayOutReport({Repeat("ж", 122)}, Sheet(300, 400), EvenFont(), options).pointSize, 11);
    EXPECT_DOUBLE_EQ(
        LayOutReport({Repeat("ж", 123)}, Sheet(300, 400), EvenFont(), options).pointSize, 10);

    PrintFont noMeasure = EvenFont();
    noMeasure.textWidth = nullptr;
    EXPECT_THROW(LayOutReport({"а"}, Sheet(300, 400), noMeasure), std::invalid_argument);
    PrintFont flat = EvenFont();
    flat.lineSpacing = 0;
    EXPECT_THROW(LayOutReport({"а"}, Sheet(300, 400), flat), std::invalid_argument);
}

TEST(ReportPages, PageNumberText) {
    EXPECT_EQ(PageNumberText(1, 1), "стр. 1 из 1");
    EXPECT_EQ(PageNumberText(12, 103), "стр. 12 из 103");
}

} // namespace
} // namespace pocherkon
