// The measurement against drawn samples of known truth, clean and as a
// phone photographs them.
#include "corpus.h"
#include "measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace pocherkon::measure {
namespace {

using corpus::Damage;
using corpus::Generate;
using corpus::NamedDamage;
using corpus::Paper;
using corpus::Sample;
using corpus::Spec;

// Small pages keep the suite quick under the sanitizers and in WebAssembly:
// 1000 x 700 pixels at 5 px/mm, five lines.
Spec Page(std::uint32_t seed, const std::string &damage = "clean") {
    // Fields left alone keep Spec's defaults: plain paper, upright letters that all run on, a 3.5
    // mm x-height and a 0.45 mm pen. At 5 px/mm that is 17.5 and 2.25 pixels, and each test then
    // sets just what it varies.
    Spec s;
    s.seed = seed;
    s.width = 1000;
    s.height = 700;
    s.pxPerMm = 5;
    s.lines = 5;
    s.damage = NamedDamage(damage);
    return s;
}

// Returns the first suggestion made for the group and checks on the way that its confidence lies
// above 0 and at most 1. A failure there is reported but does not stop the caller.
std::optional<int> Suggested(const Measurement &m, std::string_view group) {
    for (const Suggestion &s : m.suggestions) {
        if (s.group == group) {
            EXPECT_GT(s.confidence, 0.0) << group;
            EXPECT_LE(s.confidence, 1.0) << group;
            return s.option;
        }
    }
    // An empty result never equals an int, so a test that expects an option also fails when the
    // group is missing; tests that expect silence check has_value() instead.
    return std::nullopt;
}

// Text for SCOPED_TRACE: the seed, slant and damage printed with a failure, to tell which row of a
// table it came from. Callers add what else they vary, such as the paper or the stroke.
std::string Describe(const Spec &s) {
    return "seed " + std::to_string(s.seed) + ", slant " + std::to_string(s.slantDeg) + ", light " +
           std::to_string(s.damage.light) + ", blur " + std::to_string(s.damage.blurPx) +
           ", noise " + std::to_string(s.damage.noise) + ", jpeg " +
           std::to_string(s.damage.jpegQuality) + ", tilt " + std::to_string(s.damage.tiltDeg);
}

// The slant is measured from the baseline, not from the picture's edge, so the tilted rows expect
// the same angle as was drawn. Damaged rows are allowed a degree or so more than clean ones.
TEST(Measure, SlantFromTheBaselineAndItsOption) {
    struct Case {
        double slant;
        const char *damage;
        double tolerance;
        int option; // RG3
    };
    const Case cases[] = {
        {48, "clean", 3.5, 0}, {90, "clean", 3.5, 1}, {125, "clean", 3.5, 2}, {78, "clean", 3.5, 1},
        {56, "all", 5, 0},     {97, "all", 5, 1},     {118, "tilt", 4, 2},    {60, "noise", 4, 0},
        {100, "jpeg", 4, 1},   {132, "blur", 4, 2},   {84, "light", 4, 1},
    };
    // Each row takes the next seed, so a row added at the end leaves the other pictures as they
    // were, while one put in the middle redraws all those after it.
    std::uint32_t seed = 100;
    for (const Case &c : cases) {
        Spec spec = Page(seed++, c.damage);
        spec.slantDeg = c.slant;
        const Sample sample = Generate(spec);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(Describe(spec));
        // A failed ASSERT leaves the whole test, not just this row, so later rows go unrun. It is
        // used where going on would be pointless or, as with the slant below, would read an empty
        // optional.
        ASSERT_EQ(m.failure, Failure::None);
        ASSERT_TRUE(m.slant.has_value());
        EXPECT_NEAR(m.slant->angleDeg, c.slant, c.tolerance);
        // Letters here jitter by the default 2 degrees and words do not alternate, so a wide
        // spread would mean that strokes of something else were counted.
        EXPECT_LT(m.slant->spreadDeg, 8.0);
        EXPECT_GE(m.slant->strokes.size(), 30u);
        EXPECT_EQ(Suggested(m, "RG3"), c.option);
        // The strokes shown lean as measured, and lie on the picture.
        for (const Stroke &s : m.slant->strokes) {
            // Picture rows count downwards, so the upper end of a stroke has the smaller y.
            EXPECT_LT(s.top.y, s.bottom.y);
            EXPECT_GE(std::min(s.top.x, s.bottom.x), 0.0);
            EXPECT_LE(std::max(s.top.x, s.bottom.x), double(sample.width));
        }
    }
}

// Words lean alternately to either side of 90: 70 and 110 for a spread of 20, 45 and 135 for 45.
// Their middle is the upright that the test above maps to option 1, so options 3 and 4 can come
// only from the spread being looked at before the mean.
TEST(Measure, MixedSlantIsMixedWhateverItsMiddle) {
    struct Case {
        double spread; // words' slants vary this much either side
        int option;
    };
    for (const Case c : {Case{20, 3}, Case{45, 4}}) {
        for (const char *damage : {"clean", "all"}) {
            // The seed depends on the spread alone, so the clean and the damaged picture start
            // from the same writing and differ only by the damage.
            Spec spec = Page(c.spread == 20 ? 200 : 210, damage);
            spec.slantDeg = 90;
            spec.wordSlantSpreadDeg = c.spread;
            // The sample is a temporary that lives to the end of this statement, which covers the
            // whole call to Measure. Keep the Sample in a variable if its Image() is needed later,
            // as the image refers to the sample's pixels.
            const Measurement m = Measure(Generate(spec).Image());
            SCOPED_TRACE(Describe(spec));
            ASSERT_TRUE(m.slant.has_value());
            EXPECT_EQ(Suggested(m, "RG3"), c.option) << "spread " << m.slant->spreadDeg;
        }
    }
}

TEST(Measure, LinesTheirDirectionAndShape) {
    struct Case {
        LineShape shape;
        double direction;
        const char *damage;
        int option; // RG2
    };
    const Case cases[] = {
        {LineShape::Straight, 0, "clean", 0}, {LineShape::Straight, -4, "all", 0},
        {LineShape::Wavy, 2, "clean", 1},     {LineShape::Wavy, -1, "all", 1},
        {LineShape::Arched, 0, "clean", 2},   {LineShape::Arched, 3, "all", 2},
    };
    std::uint32_t seed = 300;
    for (const Case &c : cases) {
        Spec spec = Page(seed++, c.damage);
        spec.shape = c.shape;
        spec.directionDeg = c.direction;
        // Plainly wavy or arched, as a reader would call them, with room
        // between the lines for their waves.
        spec.lineSpacingMm = 14;
        // Four lines at 14 mm take about 56 of the page's 140 mm. With the height below, a wave
        // swings 0.8 x 3.5 = 2.8 mm, or 14 pixels, to each side.
        spec.lines = 4;
        spec.shapeXh = 0.8;
        const Sample sample = Generate(spec);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(Describe(spec));
        ASSERT_EQ(m.failure, Failure::None);
        EXPECT_EQ(int(m.lines.size()), sample.truth.lines);
        // Compared with the truth and not with c.direction: on plain paper a camera's tilt adds to
        // the direction the lines were drawn in.
        EXPECT_NEAR(m.baselineDeg, sample.truth.baselineDeg, 1.0);
        EXPECT_EQ(m.lineShape, c.shape);
        EXPECT_EQ(Suggested(m, "RG2"), c.option);
        for (const TextLine &line : m.lines) {
            // Guards the calls to front() below, which must not be made on an empty baseline.
            ASSERT_GE(line.baseline.size(), 2u);
            // Left to right, and within the line's box.
            for (std::size_t i = 1; i < line.baseline.size(); ++i) {
                // Strictly increasing x: two points above one another would fail too, so a
                // baseline has one height at each x.
                EXPECT_LT(line.baseline[i - 1].x, line.baseline[i].x);
            }
            EXPECT_GE(line.baseline.front().y, line.bounds.y);
            EXPECT_LE(line.baseline.front().y, line.bounds.y + line.bounds.height);
        }
    }
}

TEST(Measure, TiltCountsAgainstTheRowsOnlyWithoutRules) {
    // A camera turned 3 degrees: on plain paper the lines rise by as much in
    // the picture; on ruled paper they are read against the rules.
    for (Paper paper : {Paper::Plain, Paper::Ruled, Paper::Squared}) {
        Spec spec = Page(400, "tilt");
        spec.paper = paper;
        spec.directionDeg = 1.5;
        // Ruled paper sets its own line spacing, 8 mm instead of the default 10, so the letters
        // are drawn smaller to leave room between the lines.
        spec.xHeightMm = paper == Paper::Ruled ? 2.6 : 3.5;
        const Sample sample = Generate(spec);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(int(paper));
        ASSERT_EQ(m.failure, Failure::None);
        // With a tilt of 3 and a direction of 1.5 degrees, plain paper should read 4.5 and ruled
        // or squared paper 1.5.
        EXPECT_NEAR(m.baselineDeg, sample.truth.baselineDeg, 0.8);
        if (paper == Paper::Plain) {
            EXPECT_FALSE(m.paperDeg.has_value());
        } else {
            ASSERT_TRUE(m.paperDeg.has_value());
            // The paper's angle is the tilt alone; the 1.5 degrees by which the writing climbs
            // must not leak into it.
            EXPECT_NEAR(*m.paperDeg, spec.damage.tiltDeg, 0.3);
        }
    }
}

TEST(Measure, JoinedAndSeparateLetters) {
    struct Case {
        double joined;
        const char *damage;
        int option; // RG4
    };
    const Case cases[] = {{1, "clean", 1}, {1, "all", 1},  {0, "clean", 3},
                          {0, "all", 3},   {1, "blur", 1}, {0, "jpeg", 3}};
    std::uint32_t seed = 500;
    for (const Case &c : cases) {
        Spec spec = Page(seed++, c.damage);
        spec.joined = c.joined;
        const Measurement m = Measure(Generate(spec).Image());
        SCOPED_TRACE(Describe(spec));
        ASSERT_EQ(m.failure, Failure::None);
        // At 0 and 1 the chance of a join is a certainty, so the spec can stand in for the truth.
        // A value in between would have to be compared with sample.truth.connectedRatio.
        EXPECT_NEAR(m.connectedRatio, c.joined, 0.2);
        EXPECT_EQ(Suggested(m, "RG4"), c.option);
        // Joins are shown only where letters run on, one per join counted.
        for (const Word &w : m.words) {
            EXPECT_EQ(int(w.joins.size()), w.joinedLetters);
            // A word of n letters has at most n - 1 joins; the max keeps the bound at 0 for a word
            // in which no letters were counted.
            EXPECT_LE(w.joinedLetters, std::max(0, w.letters - 1));
        }
    }
}

TEST(Measure, ScaleFromThePaperOrWhatIsKnown) {
    struct Case {
        Paper paper;
        const char *damage;
        ScaleSource source;
    };
    const Case cases[] = {
        {Paper::Squared, "clean", ScaleSource::SquaredPaper},
        {Paper::Squared, "all", ScaleSource::SquaredPaper},
        {Paper::Squared, "blur", ScaleSource::SquaredPaper},
        {Paper::Ruled, "clean", ScaleSource::RuledPaper},
        {Paper::Ruled, "noise", ScaleSource::RuledPaper},
        {Paper::Plain, "clean", ScaleSource::None},
        {Paper::Plain, "all", ScaleSource::None},
    };
    std::uint32_t seed = 600;
    for (const Case &c : cases) {
        Spec spec = Page(seed++, c.damage);
        spec.paper = c.paper;
        spec.xHeightMm = c.paper == Paper::Ruled ? 2.6 : 3.5;
        const Sample sample = Generate(spec);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(Describe(spec) + ", paper " + std::to_string(int(c.paper)));
        ASSERT_EQ(m.failure, Failure::None);
        EXPECT_EQ(m.scale.source, c.source);
        // Without a scale nothing may be given in millimetres: no ratio, no converted length, and
        // no RG9, which rests on the size of capitals. The continue skips the checks below, which
        // read the optionals.
        if (c.source == ScaleSource::None) {
            EXPECT_FALSE(m.scale.mmPerPx.has_value());
            EXPECT_FALSE(Millimetres(m.scale, 10).has_value());
            EXPECT_FALSE(Suggested(m, "RG9").has_value());
            continue;
        }
        ASSERT_TRUE(m.scale.mmPerPx.has_value());
        EXPECT_NEAR(*m.scale.mmPerPx / sample.truth.mmPerPx, 1.0, 0.03);
        // The squares are 5 mm and the rules 8 mm apart, so the pitch found should be about 25 or
        // 40 pixels here, and turning it back into millimetres must give the paper's own figure.
        EXPECT_NEAR(*Millimetres(m.scale, m.scale.pitchPx), c.paper == Paper::Squared ? 5 : 8, 0.2);
        // The rules are paper, not writing: the x-height is the letters'.
        EXPECT_NEAR(m.xHeightPx / sample.truth.xHeightPx, 1.0, 0.15);
    }

    // What the caller knows, then what the user marked, win over the paper.
    Spec spec = Page(650);
    // Squared paper has a scale of its own, 1 / 5 = 0.2 mm per pixel, so the 0.5 and 0.25 expected
    // below can come only from the options.
    spec.paper = Paper::Squared;
    const Sample sample = Generate(spec);
    Options given;
    given.mmPerPx = 0.5;
    const Measurement a = Measure(sample.Image(), given);
    EXPECT_EQ(a.scale.source, ScaleSource::Given);
    EXPECT_DOUBLE_EQ(*a.scale.mmPerPx, 0.5);
    Options marked;
    // The two marks are 40 pixels apart and stand for 10 mm: 10 / 40 = 0.25 mm per pixel, and so
    // 12 pixels make 3 mm.
    marked.knownLength = KnownLength{{100, 100}, {100, 140}, 10};
    const Measurement b = Measure(sample.Image(), marked);
    EXPECT_EQ(b.scale.source, ScaleSource::UserMarked);
    EXPECT_DOUBLE_EQ(*b.scale.mmPerPx, 0.25);
    EXPECT_DOUBLE_EQ(*Millimetres(b.scale, 12), 3.0);
    // A mark of no length says nothing; the paper speaks again.
    marked.knownLength = KnownLength{{100, 100}, {100, 100}, 5};
    // A zero length cannot be divided by, so the mark is passed over as if it had not been given.
    EXPECT_EQ(Measure(sample.Image(), marked).scale.source, ScaleSource::SquaredPaper);
}

TEST(Measure, StrokeInkAndHeights) {
    struct Case {
        double strokeMm;
        double xHeightMm;
        const char *damage;
        // Empty means that the row's RG1 is not checked, not that none is expected.
        std::optional<int> pressure; // RG1
        double widthTolerance;       // relative
        double darkness;             // at least
    };
    // Heavy blur spreads a thin line: it looks wider and lighter than the
    // pen drew it.
    const Case cases[] = {
        {0.45, 3.5, "clean", 1, 0.25, 0.7}, {0.45, 3.5, "all", std::nullopt, 0.5, 0.4},
        {1.3, 3.5, "clean", 3, 0.25, 0.7},  {0.9, 3.5, "clean", 0, 0.25, 0.7},
        {0.35, 4.5, "noise", 1, 0.3, 0.6},  {0.6, 3.5, "blur", std::nullopt, 0.3, 0.6},
    };
    std::uint32_t seed = 700;
    for (const Case &c : cases) {
        Spec spec = Page(seed++, c.damage);
        spec.strokeMm = c.strokeMm;
        spec.xHeightMm = c.xHeightMm;
        const Sample sample = Generate(spec);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(Describe(spec) + ", stroke " + std::to_string(c.strokeMm));
        ASSERT_EQ(m.failure, Failure::None);
        // Compared as a ratio, so one tolerance suits thin and thick pens: 0.45 mm is 2.25 pixels,
        // and 0.25 lets through about 1.7 to 2.8.
        EXPECT_NEAR(m.stroke.widthPx / sample.truth.strokePx, 1.0, c.widthTolerance);
        EXPECT_NEAR(m.xHeightPx / sample.truth.xHeightPx, 1.0, 0.15);
        EXPECT_NEAR(m.stroke.ratioToXHeight, m.stroke.widthPx / m.xHeightPx, 1e-9);
        // Near-black ink on white paper.
        EXPECT_GT(m.stroke.darkness, c.darkness);
        EXPECT_LE(m.stroke.darkness, 1.0);
        // Needed because two empty optionals compare equal: without it, the unchecked rows would
        // demand that no RG1 be suggested.
        if (c.pressure) {
            EXPECT_EQ(Suggested(m, "RG1"), c.pressure);
        }
    }
}

TEST(Measure, CapitalsInMillimetresWhereTheScaleIsKnown) {
    struct Case {
        double capitalMm;
        int option; // RG9
    };
    std::uint32_t seed = 800;
    for (const Case c : {Case{6.5, 0}, Case{15, 2}}) {
        Spec spec = Page(seed++);
        // At 5 px/mm the capitals are 32.5 and 75 pixels high, and the lines set below are 80
        // apart, so even the tall ones stay clear of the line above.
        spec.capitalMm = c.capitalMm;
        // Room for them between the lines.
        spec.lineSpacingMm = 16;
        spec.lines = 4;
        const Sample sample = Generate(spec);
        Options known;
        // Plain paper gives no scale of its own, so the true one is handed in as a caller would
        // who knows it.
        known.mmPerPx = sample.truth.mmPerPx;
        const Measurement m = Measure(sample.Image(), known);
        SCOPED_TRACE(c.capitalMm);
        ASSERT_TRUE(m.capitalHeightPx.has_value());
        EXPECT_NEAR(*m.capitalHeightPx / sample.truth.capitalPx, 1.0, 0.2);
        EXPECT_EQ(Suggested(m, "RG9"), c.option);
        // Without the scale the size of a capital says nothing.
        EXPECT_FALSE(Suggested(Measure(sample.Image()), "RG9").has_value());
    }
}

TEST(Measure, LettersGrowingOrShrinkingAlongTheWords) {
    struct Case {
        double trend;
        int option; // RG13
    };
    std::uint32_t seed = 900;
    for (const Case c : {Case{0.6, 1}, Case{0, 0}, Case{-0.45, 2}}) {
        Spec spec = Page(seed++);
        // The trend is the last letter's height over the first's, less 1: 0.6 ends a word at 1.6
        // times its first letter, -0.45 at 0.55 times, and 0 keeps it level.
        spec.heightTrend = c.trend;
        // Room for the grown letters between the lines.
        spec.lineSpacingMm = 14;
        const Sample sample = Generate(spec);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(c.trend);
        ASSERT_EQ(m.failure, Failure::None);
        EXPECT_EQ(Suggested(m, "RG13"), c.option);
    }
}

TEST(Measure, MarginCrossedOutWordAndSignature) {
    for (Paper paper : {Paper::Plain, Paper::Ruled}) {
        for (const char *damage : {"clean", "all"}) {
            Spec spec = Page(paper == Paper::Plain ? 1000 : 1010, damage);
            spec.paper = paper;
            spec.xHeightMm = paper == Paper::Ruled ? 2.6 : 3.5;
            // Well away from 90, so that an upright margin line counted among the strokes would
            // pull the angle towards itself and show.
            spec.slantDeg = 70;
            spec.margin = true;
            spec.crossedOut = true;
            spec.signature = true;
            const Sample sample = Generate(spec);
            const Measurement m = Measure(sample.Image());
            SCOPED_TRACE(Describe(spec));
            ASSERT_EQ(m.failure, Failure::None);
            ASSERT_TRUE(m.slant.has_value());
            EXPECT_NEAR(m.slant->angleDeg, 70, 5);
            // The signature may stand as a line of its own.
            EXPECT_GE(int(m.lines.size()), sample.truth.lines);
            EXPECT_LE(int(m.lines.size()), sample.truth.lines + 1);
            // The letters are all drawn joined; the bound is below 1 to leave room for the struck
            // word, the signature and the damage.
            EXPECT_GT(m.connectedRatio, 0.75);
            // The margin line is no stroke of the writing.
            for (const Stroke &s : m.slant->strokes) {
                EXPECT_GT(std::abs(s.angleDeg - 90), 0.0);
            }
        }
    }
}

// Each picture must be refused as a whole: besides the failure, no suggestions and no lines may be
// left in the result for a caller to show.
TEST(Measure, PicturesThatAreNotWriting) {
    using corpus::Other;
    for (Other kind : {Other::Empty, Other::Noise, Other::Shapes, Other::Gradient, Other::Checks}) {
        const Sample sample = corpus::GenerateOther(kind, 800, 600, 7);
        const Measurement m = Measure(sample.Image());
        SCOPED_TRACE(int(kind));
        EXPECT_EQ(m.failure, Failure::NoWriting);
        EXPECT_TRUE(m.suggestions.empty());
        EXPECT_TRUE(m.lines.empty());
    }
}

TEST(Measure, WritingOnItsSideIsToldApart) {
    // A page photographed on its side, turned either way.
    const Sample page = Generate(Page(1200, "all"));
    for (bool clockwise : {true, false}) {
        std::vector<std::uint8_t> turned(page.pixels.size());
        for (int y = 0; y < page.height; ++y) {
            for (int x = 0; x < page.width; ++x) {
                // Pixel (x, y) goes to column height - 1 - y, row x when turned clockwise, and to
                // column y, row width - 1 - x the other way. On the 1000 x 700 page the top left
                // corner lands at (699, 0) or (0, 999).
                const int tx = clockwise ? page.height - 1 - y : y;
                const int ty = clockwise ? x : page.width - 1 - x;
                // The turned picture is page.height wide, so that is the length of its rows, and
                // the two sizes change places in the call to Measure.
                turned[std::size_t(ty) * page.height + tx] =
                    page.pixels[std::size_t(y) * page.width + x];
            }
        }
        const Measurement m = Measure(GreyImage{page.height, page.width, turned});
        EXPECT_EQ(m.failure, Failure::Sideways) << clockwise;
        EXPECT_TRUE(m.suggestions.empty());
    }
}

TEST(Measure, RastersThatDoNotHold) {
    // Every row borrows the first c.bytes of this one white buffer, so only the stated size and
    // the byte count differ. The row of width -5 gets 50 bytes, which would suit a width of 5,
    // leaving the sign as what is wrong.
    const std::vector<std::uint8_t> bytes(100, 255);
    struct Case {
        int width;
        int height;
        std::size_t bytes;
        Failure failure;
    };
    const Case cases[] = {
        {0, 10, 0, Failure::BadImage},     {-5, 10, 50, Failure::BadImage},
        {10, 10, 99, Failure::BadImage},   // a byte short
        {10, 10, 100, Failure::NoWriting}, // too small to hold any
        {100, 1, 100, Failure::NoWriting},
    };
    for (const Case &c : cases) {
        const Measurement m =
            Measure(GreyImage{c.width, c.height, std::span(bytes.data(), c.bytes)});
        EXPECT_EQ(m.failure, c.failure) << c.width << "x" << c.height;
    }
}

TEST(Measure, LargePicturesAreReadSmallerAndAnsweredInTheirOwnPixels) {
    // A page four times the size, pixel for pixel: the same writing, read at
    // a working size, every length and point given back in its own pixels.
    Spec spec = Page(1100);
    spec.slantDeg = 65;
    const Sample small = Generate(spec);
    const int f = 4;
    Sample big;
    big.width = small.width * f;
    big.height = small.height * f;
    big.pixels.resize(std::size_t(big.width) * big.height);
    // Each small pixel becomes a block of 4 x 4 equal ones, because y / f and x / f round down:
    // big columns 0 to 3 all read small column 0. The result is 4000 x 2800.
    for (int y = 0; y < big.height; ++y) {
        for (int x = 0; x < big.width; ++x) {
            big.pixels[std::size_t(y) * big.width + x] =
                small.pixels[std::size_t(y / f) * small.width + x / f];
        }
    }
    const Measurement a = Measure(small.Image());
    const Measurement b = Measure(big.Image());
    ASSERT_EQ(a.failure, Failure::None);
    ASSERT_EQ(b.failure, Failure::None);
    EXPECT_EQ(a.workingFactor, 1);
    EXPECT_GT(b.workingFactor, 1);
    ASSERT_TRUE(b.slant.has_value());
    EXPECT_NEAR(b.slant->angleDeg, 65, 4);
    // Lengths grow with the picture, 17.5 pixels of x-height becoming 70, while the angle above
    // and the stroke's ratio below do not change.
    EXPECT_NEAR(b.xHeightPx / (f * a.xHeightPx), 1.0, 0.1);
    EXPECT_NEAR(b.stroke.ratioToXHeight / a.stroke.ratioToXHeight, 1.0, 0.25);
    // The loop indexes both lists by the same i, so their sizes must agree first.
    ASSERT_EQ(a.lines.size(), b.lines.size());
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        // 2 * f is 8 pixels of the large picture, or two of the small one.
        EXPECT_NEAR(b.lines[i].bounds.y, f * a.lines[i].bounds.y, 2.0 * f);
    }
    for (const Stroke &s : b.slant->strokes) {
        EXPECT_LE(s.bottom.y, double(big.height));
    }

    // Fifty megapixels of empty paper: read small, and found empty.
    const int w = 8192;
    const int h = 6144;
    // One even grey, with no ink or edge anywhere, so size is all that this picture tests.
    const std::vector<std::uint8_t> paper(std::size_t(w) * h, 232);
    const Measurement empty = Measure(GreyImage{w, h, paper});
    EXPECT_EQ(empty.failure, Failure::NoWriting);
}

} // namespace
} // namespace pocherkon::measure
