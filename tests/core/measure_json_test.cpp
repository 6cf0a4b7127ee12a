/*
 * Checks the JSON and terminal text made for one picture: string escaping, the one-line record of
 * a measurement, null for unknown figures, and the code and message of a failure. Sample builds a
 * complete Measurement, which a test may alter before wrapping it in a FileReport with a file
 * name, size and length factor. JsonLine turns the report into text, and FieldOf cuts single
 * values out of it to be compared as text. A report holds only a pointer to its Measurement, so
 * the Measurement has to outlive it.
 */
#include "measure/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pocherkon::measure {
namespace {

using namespace std::string_literals;

// The JSON text of a field of the line, up to the next comma or brace at
// its own level: enough for scalars and flat objects.
std::string FieldOf(const std::string &line, const std::string &name) {
    // The key keeps its quotes and colon, so a search for suggest cannot stop at
    // suggest_confidence.
    const std::string key = JsonString(name) + ":";
    const size_t at = line.find(key);
    // This marker is not valid JSON, so a missing field cannot be mistaken for one that is null or
    // empty.
    if (at == std::string::npos)
        return "<absent>";
    const size_t start = at + key.size();
    size_t end = start;
    int depth = 0;
    bool inString = false;
    for (; end < line.size(); ++end) {
        const char c = line[end];
        if (inString) {
            // Skips the character after a backslash, so that an escaped quote does not end the
            // string. If the line stops right after a backslash, end runs past its size, and
            // substr below cuts the length to fit.
            if (c == '\\')
                ++end;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            // Inside an object commas belong to the value, so {"RG3":2,"RG13":0} comes back whole,
            // with its closing brace. Square brackets are not counted: an array would be cut at
            // its first comma.
            ++depth;
        } else if (c == '}' && depth > 0) {
            if (--depth == 0) {
                ++end;
                break;
            }
        } else if ((c == ',' || c == '}') && depth == 0) {
            break;
        }
    }
    return line.substr(start, end - start);
}

TEST(MeasureJson, StringsAreEscapedAndAlwaysValidUtf8) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"a.png", R"("a.png")"},
        {"Образец 1.jpg", R"("Образец 1.jpg")"},
        {"\xF0\x9F\x96\x8B.png", "\"\xF0\x9F\x96\x8B.png\""}, // four bytes, kept
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {"\x01\x1b[31m\x1f\x7f", R"("\u0001\u001b[31m\u001f\u007f")"},
        {"a\0b"s, R"("a\u0000b")"},
        {"\u2028\u2029", R"("\u2028\u2029")"}, // line breaks to JavaScript
        // Not UTF-8: each longest ill-formed start becomes one U+FFFD.
        {"\xFF", "\"\uFFFD\""},
        {"cp1251-\xCE\xE1\xF0\xE0\xE7\xE5\xF6",
         "\"cp1251-\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\""},
        {"a\xC3", "\"a\uFFFD\""},         // cut short at the end
        {"\xE2\x82x", "\"\uFFFDx\""},     // cut short before a letter
        {"\xC0\xAF", "\"\uFFFD\uFFFD\""}, // overlong
        {"\xE0\x80\x80", "\"\uFFFD\uFFFD\uFFFD\""},
        {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},           // a surrogate
        {"\xF4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""}, // beyond U+10FFFF
        {"\x80z", "\"\uFFFDz\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JsonString(c.text), c.json) << c.json;
}

// Several figures carry more digits than the output keeps, so that a change in rounding shows up
// in the tests.
Measurement Sample() {
    Measurement m;
    m.lines.resize(3);
    m.baselineDeg = -0.04;
    m.lineShape = LineShape::Wavy;
    m.slant = Slant{72.46, 3.0, {}};
    m.stroke = {3.456, 0.8123, 0.1234};
    m.xHeightPx = 28.004;
    m.capitalHeightPx = 55.5;
    m.scale = {0.1, ScaleSource::SquaredPaper, 50};
    m.words = {Word{{}, 4, 3, {}, 0}, Word{{}, 1, 0, {}, 0}};
    m.connectedRatio = 0.75;
    // A choice of -1 is left out of both suggestion objects, while 0 is a real option and stays.
    m.suggestions = {{"RG3", 2, 0.876}, {"RG1", -1, 0.1}, {"RG13", 0, 1}};
    return m;
}

TEST(MeasureJson, MeasuredLineHoldsEveryFigureInThePicturesPixels) {
    const Measurement m = Sample();
    // Measured at half size, and turned a quarter: lengths double,
    // millimetres a pixel halve.
    const FileReport report{"Образец.jpg", FileFailure::None, 2000, 1500, 2.0, &m, 90};
    // With the factor 2.0 the stroke width 3.456 becomes 6.912 and prints as 6.91, and the
    // x-height 28.004 becomes 56.008 and prints as 56.01. Angles and ratios are not scaled, only
    // rounded: 72.46 to 72.5, 0.1234 to 0.123.
    const std::string line = JsonLine(report);
    // Stops the test on an empty line, on which front() and the substr below would not be valid.
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.substr(line.size() - 2), "}\n");
    // The first newline is also the last character, so a report takes up exactly one line.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    const struct {
        std::string field;
        std::string json;
    } fields[] = {
        {"file", R"("Образец.jpg")"},
        {"ok", "true"},
        {"error", "<absent>"},
        {"width", "2000"},
        {"height", "1500"},
        {"turned_deg", "90"},
        {"lines", "3"},
        {"slant_deg", "72.5"},
        {"slant_spread_deg", "3"},
        {"baseline_deg", "0"}, // not "-0"
        {"line_shape", R"("wavy")"},
        {"stroke_px", "6.91"},
        {"stroke_ratio", "0.123"},
        {"ink_darkness", "0.812"},
        {"x_height_px", "56.01"},
        {"capital_height_px", "111"},
        {"mm_per_px", "0.05"},
        {"scale_source", R"("squared_paper")"},
        {"words", "2"},
        {"connected_ratio", "0.75"},
        {"suggest", R"({"RG3":2,"RG13":0})"}, // nothing where the picture says too little
        {"suggest_confidence", R"({"RG3":0.88,"RG13":1})"},
    };
    for (const auto &f : fields)
        EXPECT_EQ(FieldOf(line, f.field), f.json) << f.field << " in " << line;
    EXPECT_EQ(Outcome(report), FileFailure::None);
    EXPECT_EQ(FailureLine(report), "");
}

TEST(MeasureJson, UnknownFiguresAreNull) {
    Measurement m = Sample();
    // One missing slant has to turn both the angle and its spread into null.
    m.slant.reset();
    m.capitalHeightPx.reset();
    m.scale = {};
    // JSON has no way to write NaN, so it must come out as null.
    m.stroke.widthPx = std::numeric_limits<double>::quiet_NaN();
    m.stroke.ratioToXHeight = 0;
    // connectedRatio still holds 0.75 from Sample; the null expected below therefore depends on
    // the letter counts of the words.
    m.words = {Word{{}, 1, 0, {}, 0}}; // no letter that could join another
    m.lineShape = LineShape::Arched;
    const std::string line = JsonLine({"a.png", FileFailure::None, 10, 10, 1, &m});
    for (const char *field : {"slant_deg", "slant_spread_deg", "capital_height_px", "mm_per_px",
                              "scale_source", "stroke_px", "stroke_ratio", "connected_ratio"})
        EXPECT_EQ(FieldOf(line, field), "null") << field << " in " << line;
    EXPECT_EQ(FieldOf(line, "line_shape"), R"("arched")");
    // Having no suggestions gives an empty object rather than null.
    m.suggestions.clear();
    EXPECT_EQ(FieldOf(JsonLine({"a.png", FileFailure::None, 10, 10, 1, &m}), "suggest"), "{}");
}

TEST(MeasureJson, FailuresGiveTheirCodeAndText) {
    Measurement blank;
    blank.failure = Failure::NoWriting;
    Measurement sideways;
    sideways.failure = Failure::Sideways;
    const struct {
        FileFailure failure;
        const Measurement *measurement;
        std::string code;
        std::string text;
    } cases[] = {
        {FileFailure::Missing, nullptr, "unreadable", "Файл не найден"},
        {FileFailure::NoAccess, nullptr, "unreadable", "Нет прав на чтение файла"},
        {FileFailure::NotAFile, nullptr, "unreadable", "Это не файл, а папка или устройство"},
        {FileFailure::Unreadable, nullptr, "unreadable", "Файл не удалось прочитать"},
        {FileFailure::NotAnImage, nullptr, "not_image",
         "Это не изображение или его формат неизвестен"},
        {FileFailure::Damaged, nullptr, "damaged", "Изображение повреждено и не читается целиком"},
        {FileFailure::TooLarge, nullptr, "too_large",
         "Изображение слишком велико: больше 120 мегапикселей"},
        {FileFailure::NoMemory, nullptr, "too_large", "Для этого изображения не хватает памяти"},
        {FileFailure::None, &blank, "no_writing", "На изображении не найден почерк"},
        {FileFailure::None, &sideways, "sideways",
         "Строки идут поперёк изображения: поверните его на четверть оборота"},
        // A failure to read wins over whatever came with it.
        {FileFailure::Damaged, &blank, "damaged", "Изображение повреждено и не читается целиком"},
    };
    for (const auto &c : cases) {
        // The name holds a terminal sequence that sets the window title: escape, "]0;x", then the
        // bell character.
        const FileReport report{"dir/\x1b]0;x\a.png", c.failure, 0, 0, 1, c.measurement};
        const std::string line = JsonLine(report);
        // Comparing the whole line also proves that a failed picture gets no size or measurement
        // fields.
        EXPECT_EQ(line, R"({"file":"dir/\u001b]0;x\u0007.png","ok":false,"error":")" + c.code +
                            R"(","message":")" + c.text + "\"}\n");
        // Holds for the blank and sideways cases too, where the file was read without failure and
        // only the measurement failed.
        EXPECT_NE(Outcome(report), FileFailure::None);
        // On the terminal too, the name cannot move the cursor or retitle it.
        EXPECT_EQ(FailureLine(report), "pocherkon: «dir/\\u001b]0;x\\u0007.png»: " + c.text + "\n");
    }
}

} // namespace
} // namespace pocherkon::measure
