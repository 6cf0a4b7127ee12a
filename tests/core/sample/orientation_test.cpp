/*
 * Checks the turning of a grey image by quarters and the judgements made on a page: whether it is
 * empty, which way its lines run, whether it holds writing, and whether it is upside down. Most
 * pages are painted in memory by Blank, Fill and Writing, and passing one through Turned gives its
 * sideways and inverted forms. The upside-down test needs no pixels: Lines builds the line bounds
 * it works from. Writing draws its word lengths from a fixed seed, so its pages do not vary
 * between runs.
 */
#include "orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace pocherkon::measure {
namespace {

constexpr std::uint8_t kPaper = 230;
constexpr std::uint8_t kInk = 40;

OwnedGreyImage Blank(int width, int height, std::uint8_t level = kPaper) {
    return {width, height,
            std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, level)};
}

// Clips at the right and bottom edges only, so x and y must not be negative. A later fill
// overwrites an earlier one.
void Fill(OwnedGreyImage &image, int x, int y, int width, int height, std::uint8_t level = kInk) {
    for (int j = y; j < y + height && j < image.height; ++j)
        for (int i = x; i < x + width && i < image.width; ++i)
            image.pixels[static_cast<std::size_t>(j) * image.width + i] = level;
}

// Lines of words written across the page: each letter a stroke 3 px wide
// and 24 px high, letters 9 px apart, words of 2 to 8 letters 30 px apart
// (so that the gaps between words fall at other places in each line); each
// line ends where `ends` says.
OwnedGreyImage Writing(const std::vector<int> &ends, int width = 1200, int height = 900) {
    auto page = Blank(width, height);
    // Unsigned arithmetic wraps, so the draws repeat exactly. With 32 bits the first draw gives 2
    // letters, at x 60 and 69, and the next word starts at 99.
    unsigned state = 7;
    int top = 60;
    for (const int end : ends) {
        int left = 2 + static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 7;
        for (int x = 60; x < end;) {
            Fill(page, x, top, 3, 24);
            // Reaches exactly to where the next letter starts, so a word is one connected shape.
            // After a word's last letter it leaves 21 of the 30 px clear.
            Fill(page, x, top + 21, 9, 3); // the join to the next letter
            if (--left > 0) {
                x += 9;
                continue;
            }
            x += 30;
            left = 2 + static_cast<int>((state = state * 1103515245u + 12345u) >> 16) % 7;
        }
        top += 70;
    }
    return page;
}

const std::vector<int> kParagraph = {1120, 1100, 1135, 1090, 1125, 1105, 600};

TEST(SampleOrientation, TurnsAQuarterAtATime) {
    // 3 × 2: 1 2 3 / 4 5 6.
    const OwnedGreyImage image{3, 2, {1, 2, 3, 4, 5, 6}};
    // Clockwise: the left column read from the bottom up, 4 then 1, becomes the top row.
    const auto quarter = Turned(image.View(), Turn::Quarter);
    EXPECT_EQ(quarter.width, 2);
    EXPECT_EQ(quarter.height, 3);
    EXPECT_EQ(quarter.pixels, (std::vector<std::uint8_t>{4, 1, 5, 2, 6, 3}));
    EXPECT_EQ(Turned(image.View(), Turn::Half).pixels,
              (std::vector<std::uint8_t>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Turned(image.View(), Turn::ThreeQuarters).pixels,
              (std::vector<std::uint8_t>{3, 6, 2, 5, 1, 4}));
    auto round = image;
    for (int i = 0; i < 4; ++i)
        round = Turned(round.View(), Turn::Quarter);
    EXPECT_EQ(round.pixels, image.pixels);
    EXPECT_EQ(Turned(quarter.View(), Turn::Quarter).pixels,
              Turned(image.View(), Turn::Half).pixels);
}

TEST(SampleOrientation, EmptyPages) {
    // Light falling unevenly across a blank sheet, and a camera's noise.
    auto shaded = Blank(800, 600);
    // The light rises from 170 at the left to 239 at the right, and the noise adds 0 to 10: at
    // most 249, so no byte wraps.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            shaded.pixels[static_cast<std::size_t>(y) * 800 + x] =
                static_cast<std::uint8_t>(170 + x * 70 / 800 + ((x * 7 + y * 13) % 11));
    const struct {
        const char *name;
        OwnedGreyImage image;
        bool empty;
    } cases[] = {
        {"white", Blank(800, 600), true},
        {"shaded and noisy", shaded, true},
        {"a dark photo of nothing", Blank(800, 600, 60), true},
        {"a page of writing", Writing(kParagraph), false},
        {"one word", Writing({120}), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LooksEmpty(c.image.View()), c.empty) << c.name;
    // A view without pixels must count as empty.
    EXPECT_TRUE(LooksEmpty(GreyImage{0, 0, {}}));
}

TEST(SampleOrientation, WhichWayTheLinesRun) {
    const auto page = Writing(kParagraph);
    EXPECT_FALSE(LinesRunDown(page.View()));
    EXPECT_TRUE(LinesRunDown(Turned(page.View(), Turn::Quarter).View()));
    EXPECT_TRUE(LinesRunDown(Turned(page.View(), Turn::ThreeQuarters).View()));
    EXPECT_FALSE(LinesRunDown(Turned(page.View(), Turn::Half).View()));
    // One line of words is wide, its gaps between words no lines on their side.
    EXPECT_FALSE(LinesRunDown(Writing({1100}).View()));
}

TEST(SampleOrientation, PatchesAreNoWriting) {
    auto things = Blank(1200, 900);
    // Three separate solid blocks, each of its own darkness: much ink, but no strokes.
    Fill(things, 100, 100, 300, 250);
    Fill(things, 600, 300, 400, 450, 90);
    Fill(things, 200, 500, 200, 300, 120);
    EXPECT_TRUE(LooksLikeNoWriting(things.View()));
    EXPECT_FALSE(LooksLikeNoWriting(Writing(kParagraph).View()));
    EXPECT_FALSE(LooksLikeNoWriting(Writing({1100}).View()));
}

// Lines as the measuring finds them: left and right ends, top to bottom.
Measurement Lines(const std::vector<std::pair<int, int>> &ends) {
    // Only the bounds are filled in: each line is 40 px high and starts 70 px below the one
    // before.
    Measurement m;
    int y = 50;
    for (const auto &[left, right] : ends) {
        TextLine line;
        line.bounds = {left, y, right - left, 40};
        m.lines.push_back(line);
        y += 70;
    }
    return m;
}

TEST(SampleOrientation, UpsideDownByItsMargins) {
    // Turning a 1200 px wide page over maps each span to 1200 - right and 1200 - left and reverses
    // the order of lines: the short last line, 60 to 600, comes first as 600 to 1140, and the
    // flush edge moves to the right. Where both margins are flush, or there are only two lines,
    // the answer must be false.
    const struct {
        const char *name;
        std::vector<std::pair<int, int>> ends;
        bool upsideDown;
    } cases[] = {
        {"flush left, short last line",
         {{60, 1120}, {60, 1100}, {62, 1135}, {60, 1090}, {60, 600}},
         false},
        {"the same turned over",
         {{1200 - 600, 1140},
          {1200 - 1090, 1140},
          {1200 - 1135, 1138},
          {1200 - 1100, 1140},
          {1200 - 1120, 1140}},
         true},
        {"flush right, ragged left, every line long",
         {{100, 1140}, {60, 1140}, {180, 1141}, {80, 1140}, {140, 1140}},
         true},
        {"flush left, ragged right, every line long",
         {{60, 1100}, {60, 1140}, {61, 1060}, {60, 1120}, {60, 1080}},
         false},
        {"both margins flush", {{60, 1140}, {60, 1140}, {60, 1140}, {60, 1140}}, false},
        {"two lines tell nothing", {{500, 1140}, {60, 1140}}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LooksUpsideDown(Lines(c.ends)), c.upsideDown) << c.name;
}

} // namespace
} // namespace pocherkon::measure
