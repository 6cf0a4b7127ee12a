#include "Contrast.h"

#include <gtest/gtest.h>

namespace pocherkon {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

TEST(Contrast, RatioOfKnownPairs) {
    struct Case {
        Rgb a;
        Rgb b;
        double ratio;
    };
    const Case cases[] = {
        {kBlack, kWhite, 21.0},
        {kWhite, kBlack, 21.0}, // order does not matter
        {{118, 118, 118}, kWhite, 4.54},
        {{255, 0, 0}, kWhite, 4.00},
        {{0, 0, 255}, kBlack, 2.44},
        {{49, 54, 59}, {49, 54, 59}, 1.0},
        // A dark desktop's window and a circle drawn 40 % darker than it.
        {{49, 54, 59}, {35, 38, 42}, 1.25},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.01)
            << c.a.red << "," << c.a.green << "," << c.a.blue;
}

TEST(Contrast, MixEndsAndMiddle) {
    EXPECT_EQ(Mix(kBlack, kWhite, 0.0), kBlack);
    EXPECT_EQ(Mix(kBlack, kWhite, 1.0), kWhite);
    EXPECT_EQ(Mix(kBlack, kWhite, 0.5), (Rgb{128, 128, 128}));
    EXPECT_EQ(Mix({200, 100, 0}, {0, 100, 200}, 0.25), (Rgb{150, 100, 50}));
    EXPECT_EQ(Mix(kBlack, kWhite, 2.0), kWhite); // clamped
}

TEST(Contrast, StandOutTakesTheNearestColourThatIsReadable) {
    struct Case {
        const char *palette;
        Rgb window;
        Rgb inside;
        Rgb text;
    };
    const Case cases[] = {
        {"light", {239, 239, 239}, {255, 255, 255}, {0, 0, 0}},
        {"dark", {49, 54, 59}, {35, 38, 41}, {239, 240, 241}},
        {"dark, lighter inside", {42, 42, 42}, {60, 60, 60}, {255, 255, 255}},
    };
    for (const Case &c : cases) {
        const Rgb outline = StandOut({c.window, c.inside}, c.text, kIndicatorContrast);
        EXPECT_GE(ContrastRatio(outline, c.window), kIndicatorContrast) << c.palette;
        EXPECT_GE(ContrastRatio(outline, c.inside), kIndicatorContrast) << c.palette;
        // Not more than needed: a step back towards the window is too faint.
        EXPECT_NE(outline, c.text) << c.palette;
        const Rgb fainter = Mix(outline, c.window, 0.05);
        EXPECT_LT(std::min(ContrastRatio(fainter, c.window), ContrastRatio(fainter, c.inside)),
                  kIndicatorContrast)
            << c.palette;
    }
    // No colour stands out 5:1 from both black and white (a mid grey
    // reaches 4.6): the foreground itself is the answer.
    EXPECT_EQ(StandOut({kBlack, kWhite}, {128, 128, 128}, 5.0), (Rgb{128, 128, 128}));
    // 3:1 from both is reached on the way from black to grey.
    const Rgb between = StandOut({kBlack, kWhite}, {128, 128, 128}, 3.0);
    EXPECT_GE(ContrastRatio(between, kBlack), 3.0);
    EXPECT_GE(ContrastRatio(between, kWhite), 3.0);
    EXPECT_EQ(StandOut({}, kWhite, 3.0), kWhite);
}

} // namespace
} // namespace pocherkon
