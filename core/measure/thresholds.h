#pragma once

// Every threshold the measurement uses, in one place, each with its reason.
// Lengths given "per x-height" scale with the writing; those in pixels are
// of the working raster.

namespace pocherkon::measure {

struct Limits {
    // --- The working raster -------------------------------------------------
    // Larger pictures are averaged down by a whole factor first: beyond this
    // a photo holds no more of the writing, only more time and memory.
    double maxWorkingPixels;
    // Below this on either side there is nothing to read.
    int minSide;

    // --- Ink and paper ------------------------------------------------------
    // Noise (grey levels, one standard deviation) above which the raster is
    // smoothed before thresholding: phone photos in dim light.
    double noiseToSmooth;
    // Sauvola's k and dynamic range: the usual values for documents.
    double sauvolaK;
    double sauvolaRange;
    // The window, as a part of the shorter side: wider than a letter on a
    // page, narrow enough to follow the light across it.
    double sauvolaWindowPart;
    int sauvolaWindowMin;
    // Ink must be this many grey levels darker than its surroundings: noise
    // and paper texture are not.
    double minContrast;
    // Ink covering more of the picture than this is not writing on paper.
    double maxInkFraction;

    // --- Paper rules --------------------------------------------------------
    // Rules are searched among pixels this much darker than around them
    // (or three noise deviations, if more): lighter than ink may be.
    double faintContrast;
    // Ink over a rule is at least this much darker than the rule.
    double ruleInkMargin;
    // A camera held a little askew: the rules are searched within this tilt.
    double maxTiltDeg;
    // A rule runs along at least this part of the picture...
    double ruleMinCoverage;
    // ...and stands out this much against the rows a few pixels off it,
    // which handwriting (dense over a whole x-height) does not.
    double ruleMinContrast;
    // A printed rule is at most this many pixels thick.
    int ruleMaxThickness;
    // Three rules at a steady pitch make squared or ruled paper.
    int minRulesForPitch;
    // How far a pitch may wander and still count as steady.
    double pitchTolerance;
    // Squared and ruled families within this of each other are one paper.
    double squaredPitchMatch;
    // A square of school exercise paper, and a ruled notebook's line pitch.
    double squareMm;
    double ruledPitchMm;

    // --- Components ---------------------------------------------------------
    // Specks below this many stroke areas are noise or dust, not letters.
    double minSpeckStrokeAreas;
    // A component taller than this many typical parts' heights is a
    // drawing, a flourish or a frame, and is left out of the lines.
    double maxComponentParts;
    // A letter's part is at least this many stroke widths tall.
    double letterMinStrokeHeights;
    // A part further than this many typical parts' heights from every line
    // is on none (a doodle in the margin).
    double lineReachParts;
    // A word's first letter this many x-heights tall is a capital (or an
    // ascender: b, d, v rise about 1.8).
    double capitalMinXh;
    // The capitals' height: this quantile of the words' first letters.
    double capitalQuantile;
    // Parts lower than this part of the x-height are dots and accents.
    double letterMinHeight;

    // --- Lines --------------------------------------------------------------
    // Writing is searched within this direction of the picture's rows.
    double maxLineDeg;
    // A line's peak in the rows' ink reaches at least this part of the
    // highest; lower ones are stray marks between lines.
    double linePeakPart;
    // Two peaks are two lines where the ink between them falls below this
    // part of the lower one...
    double lineValleyPart;
    // ...and they lie at least this many typical parts' heights apart.
    double lineMinPitchParts;
    // Lines' peaks stand this many times above the rows either side of
    // them (the median over the lines): texture and grain do not.
    double minLineContrast;
    // Baselines are sampled every this many x-heights.
    double baselineStepXh;
    // The baseline's point in a stretch: where the columns' bottoms crowd
    // most, within this many x-heights (descenders spread out below, bowls
    // and joins above).
    double baselineModeXh;
    // A stretch's point further than this many x-heights from its
    // neighbours' median is a stray.
    double baselineStrayXh;
    // Further than this, it is surely no part of this line.
    double baselineGrossStrayXh;
    // Columns whose ink rises less than this part of the x-height are
    // joins between letters, not letters.
    double xHeightMinColumn;
    // The x-height: tops of the columns above the baseline at this quantile
    // (ascenders and capitals are the tallest few, joins the lowest).
    double xHeightQuantile;
    // A line whose baseline strays less than this (RMS, per x-height) from
    // a straight one is straight.
    double straightRmsXh;
    // It is arched where a parabola leaves less than this part of the
    // straight line's deviation; otherwise it waves.
    double archedResidualPart;
    // Lines shorter than this many x-heights say nothing of their shape.
    double minShapeLengthXh;

    // --- Slant --------------------------------------------------------------
    // A stroke is near-vertical where each row crosses it in a run at most
    // this many stroke widths long (45 degrees is 1.4).
    double strokeMaxRunWidths;
    // It must rise at least this part of the x-height, and this many rows
    // (fewer give no angle worth the name)...
    double strokeMinHeightXh;
    int strokeMinRows;
    // ...and keep straight: RMS off its line within this part of its length
    // plus half a pixel (bowls of o and a are not).
    double strokeStraightness;
    // The slant is read where the strokes' angles crowd most, within this
    // many degrees either side: wider than a hand's own wobble.
    double slantModeDeg;
    // Fewer strokes than this give no slant.
    int minStrokes;

    // --- Words and joins ----------------------------------------------------
    // A gap wider than this many x-heights parts two words.
    double wordGapXh;
    // A cursive letter is this many x-heights wide with its join.
    double letterPitchXh;
    // Height trend is read on words at least this many letters long.
    int trendMinLetters;

    // --- Suggestions --------------------------------------------------------
    // Slant: the midpoints between 45, 90 and 125 degrees.
    double slantRightBelowDeg;
    double slantLeftAboveDeg;
    // Strokes' spread from which the slant is mixed, and sharply mixed.
    double mixedSpreadDeg;
    double sharpMixedSpreadDeg;
    // Distance from a boundary that earns full confidence.
    double slantFullConfidenceDeg;
    // Pressure by stroke width per x-height: thin, bold, very bold.
    double strokeThinRatio;
    double strokeBoldRatio;
    double strokeVeryBoldRatio;
    // Ink lighter than this is a faint hand (0 paper, 1 black).
    double faintDarkness;
    // Lines: the share of lines that must agree on a shape.
    double shapeAgreement;
    // Joins: joined letters over all after a word's first.
    double joinedAbove;
    double separateBelow;
    double halfJoinedWithin; // around one half
    // Capitals in millimetres: about 6 mm is normal, then big, very big.
    double capitalBigMm;
    double capitalVeryBigMm;
    // Word configuration: height trend (relative) that counts as growing or
    // shrinking, and the number of words that must show it. The letters'
    // tops are read with joins and ascenders among them, which flattens a
    // trend to about two thirds: 0.15 read is a quarter grown.
    double trendGrowing;
    double trendNormalWithin;
    int trendMinWords;
    // Fewer letters than this make no writing at all.
    int minLetters;

    // --- Confidence ---------------------------------------------------------
    // A suggestion made is never less sure than the floor, nor certain: the
    // user decides.
    double confidenceFloor;
    double confidenceCeiling;
    // A photo shows the line the pen left, not how hard it was pressed.
    double pressureConfidenceCap;
    // Full confidence needs this much evidence: strokes, shaped lines,
    // letters after a word's first, words long enough for a trend.
    int fullStrokes;
    int fullShapedLines;
    int fullJoinable;
    int fullTrendWords;
    // ...and this distance from the nearest boundary: spread (mixed and
    // sharply mixed slant), a factor of stroke ratio, a share of joins,
    // millimetres of capitals, relative trend.
    double mixedFullMarginDeg;
    double sharpMixedFullMarginDeg;
    double pressureFullFactor;
    double joinsFullMargin;
    double capitalFullMarginMm;
    double trendFullMargin;
};

inline constexpr Limits kLimits{
    .maxWorkingPixels = 4.2e6,
    .minSide = 24,

    .noiseToSmooth = 5.0,
    .sauvolaK = 0.2,
    .sauvolaRange = 128.0,
    .sauvolaWindowPart = 1.0 / 24,
    .sauvolaWindowMin = 15,
    .minContrast = 18.0,
    .maxInkFraction = 0.3,

    .faintContrast = 8.0,
    .ruleInkMargin = 30.0,
    .maxTiltDeg = 6.0,
    .ruleMinCoverage = 0.3,
    .ruleMinContrast = 2.5,
    .ruleMaxThickness = 6,
    .minRulesForPitch = 3,
    .pitchTolerance = 0.12,
    .squaredPitchMatch = 0.1,
    .squareMm = 5.0,
    .ruledPitchMm = 8.0,

    .minSpeckStrokeAreas = 2.0,
    .maxComponentParts = 7.5,
    .letterMinStrokeHeights = 2.0,
    .lineReachParts = 2.0,
    .capitalMinXh = 1.6,
    .capitalQuantile = 0.75,
    .letterMinHeight = 0.4,

    .maxLineDeg = 12.0,
    .linePeakPart = 0.15,
    .lineValleyPart = 0.5,
    .lineMinPitchParts = 0.6,
    .minLineContrast = 2.0,
    .baselineStepXh = 2.0,
    .baselineModeXh = 0.1,
    .baselineStrayXh = 0.3,
    .baselineGrossStrayXh = 1.0,
    .xHeightMinColumn = 0.2,
    .xHeightQuantile = 0.65,
    .straightRmsXh = 0.11,
    .archedResidualPart = 0.5,
    .minShapeLengthXh = 10.0,

    .strokeMaxRunWidths = 2.4,
    .strokeMinHeightXh = 0.5,
    .strokeMinRows = 4,
    .strokeStraightness = 0.05,
    .slantModeDeg = 3.0,
    .minStrokes = 8,

    .wordGapXh = 0.6,
    .letterPitchXh = 1.0,
    .trendMinLetters = 4,

    .slantRightBelowDeg = 67.5,
    .slantLeftAboveDeg = 107.5,
    .mixedSpreadDeg = 11.0,
    .sharpMixedSpreadDeg = 20.0,
    .slantFullConfidenceDeg = 12.0,
    .strokeThinRatio = 0.06,
    .strokeBoldRatio = 0.17,
    .strokeVeryBoldRatio = 0.25,
    .faintDarkness = 0.35,
    .shapeAgreement = 0.6,
    .joinedAbove = 0.85,
    .separateBelow = 0.15,
    .halfJoinedWithin = 0.15,
    .capitalBigMm = 8.5,
    .capitalVeryBigMm = 13.0,
    .trendGrowing = 0.15,
    .trendNormalWithin = 0.07,
    .trendMinWords = 3,
    .minLetters = 5,

    .confidenceFloor = 0.3,
    .confidenceCeiling = 0.95,
    .pressureConfidenceCap = 0.6,
    .fullStrokes = 24,
    .fullShapedLines = 3,
    .fullJoinable = 30,
    .fullTrendWords = 8,
    .mixedFullMarginDeg = 4,
    .sharpMixedFullMarginDeg = 6,
    .pressureFullFactor = 1.5,
    .joinsFullMargin = 0.1,
    .capitalFullMarginMm = 2,
    .trendFullMargin = 0.2,
};

} // namespace pocherkon::measure
