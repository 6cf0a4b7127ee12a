#include "json.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pocherkon::measure {

namespace {

// Decimals of each kind of figure: finer than the measurement can be, no
// finer.
constexpr int kAngleDecimals = 1;  // the slant's goals are a few degrees
constexpr int kLengthDecimals = 2; // a stroke a few pixels wide
constexpr int kRatioDecimals = 3;  // a stroke is a tenth or so of the x-height
constexpr int kScaleDigits = 4;    // millimetres a pixel: within 3 % is the goal

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0 with `bad` set to the length of its longest ill-formed start (at least
// one byte), which becomes one U+FFFD, as Unicode recommends.
size_t Utf8Sequence(std::string_view text, size_t &bad) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        const bool fits = i < text.size() && byte(i) >= (i == 1 ? low : 0x80) &&
                          byte(i) <= (i == 1 ? high : 0xBF);
        if (!fits) {
            bad = i;
            return 0;
        }
    }
    return length;
}

// The string's contents, without quotes: UTF-8 as it is, control
// characters and the line and paragraph separators escaped, so that no
// line of output ever breaks or moves a terminal's cursor.
void AppendEscaped(std::string &out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    while (!text.empty()) {
        size_t bad = 0;
        const size_t length = Utf8Sequence(text, bad);
        if (length == 0) {
            out += "\uFFFD";
            text.remove_prefix(bad);
            continue;
        }
        const std::string_view sequence = text.substr(0, length);
        text.remove_prefix(length);
        const auto c = static_cast<unsigned char>(sequence[0]);
        if (sequence == "\u2028" || sequence == "\u2029") {
            out += sequence == "\u2028" ? "\\u2028" : "\\u2029";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\b') {
            out += "\\b";
        } else if (c == '\f') {
            out += "\\f";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += sequence;
        }
    }
}

// A number with no more than `decimals` decimals and no trailing zeros;
// null when there is none to give.
std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value))
        return "null";
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "null";
    std::string text(buffer.data(), end);
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    if (text == "-0")
        text = "0";
    return text;
}

// A number with `digits` significant digits, for figures far below 1.
std::string Significant(double value, int digits) {
    if (!std::isfinite(value))
        return "null";
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general, digits);
    if (error != std::errc())
        return "null";
    return std::string(buffer.data(), end);
}

// A length that is unknown where it was not found.
std::string Length(double pixels, double scale) {
    return pixels > 0 ? Fixed(pixels * scale, kLengthDecimals) : "null";
}

std::string_view ShapeName(LineShape shape) {
    switch (shape) {
    case LineShape::Straight:
        return "straight";
    case LineShape::Wavy:
        return "wavy";
    case LineShape::Arched:
        return "arched";
    }
    return "straight";
}

std::string_view ScaleSourceName(ScaleSource source) {
    switch (source) {
    case ScaleSource::None:
        return {};
    case ScaleSource::Given:
        return "given";
    case ScaleSource::UserMarked:
        return "marked";
    case ScaleSource::SquaredPaper:
        return "squared_paper";
    case ScaleSource::RuledPaper:
        return "ruled_paper";
    }
    return {};
}

class Object {
public:
    Object() : text_("{") {}
    void Field(std::string_view name, std::string_view json) {
        if (text_.size() > 1)
            text_ += ',';
        text_ += JsonString(name);
        text_ += ':';
        text_ += json;
    }
    void String(std::string_view name, std::string_view value) { Field(name, JsonString(value)); }
    std::string Close() && { return std::move(text_) + '}'; }

private:
    std::string text_;
};

std::string Suggestions(const Measurement &m, bool confidence) {
    Object object;
    for (const Suggestion &s : m.suggestions) {
        if (s.option < 0)
            continue;
        object.Field(s.group, confidence ? Fixed(s.confidence, kRatioDecimals - 1)
                                         : std::to_string(s.option));
    }
    return std::move(object).Close();
}

// Joined letters over the letters that could have been joined; unknown
// where no word has two letters.
std::string ConnectedRatio(const Measurement &m) {
    int joinable = 0;
    for (const Word &word : m.words)
        joinable += word.letters > 1 ? word.letters - 1 : 0;
    return joinable > 0 ? Fixed(m.connectedRatio, kRatioDecimals) : "null";
}

} // namespace

FileFailure Outcome(const FileReport &report) {
    if (report.failure != FileFailure::None)
        return report.failure;
    if (report.measurement == nullptr)
        return FileFailure::NoWriting;
    switch (report.measurement->failure) {
    case Failure::None:
        return FileFailure::None;
    case Failure::NoWriting:
        return FileFailure::NoWriting;
    case Failure::BadImage:
        return FileFailure::Damaged;
    case Failure::Sideways:
        return FileFailure::Sideways;
    }
    return FileFailure::Damaged;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    AppendEscaped(out, text);
    out += '"';
    return out;
}

std::string JsonLine(const FileReport &report) {
    Object line;
    line.String("file", report.file);
    const FileFailure failure = Outcome(report);
    if (failure != FileFailure::None) {
        line.Field("ok", "false");
        line.String("error", FailureCode(failure));
        line.String("message", FailureText(failure));
        return std::move(line).Close() + '\n';
    }
    const Measurement &m = *report.measurement;
    const double scale = report.pixelScale > 0 ? report.pixelScale : 1;
    line.Field("ok", "true");
    line.Field("width", std::to_string(report.width));
    line.Field("height", std::to_string(report.height));
    line.Field("turned_deg", std::to_string(report.turnedDeg));
    line.Field("lines", std::to_string(m.lines.size()));
    line.Field("slant_deg", m.slant ? Fixed(m.slant->angleDeg, kAngleDecimals) : "null");
    line.Field("slant_spread_deg", m.slant ? Fixed(m.slant->spreadDeg, kAngleDecimals) : "null");
    line.Field("baseline_deg", m.lines.empty() ? "null" : Fixed(m.baselineDeg, kAngleDecimals));
    line.String("line_shape", ShapeName(m.lineShape));
    line.Field("stroke_px", Length(m.stroke.widthPx, scale));
    line.Field("stroke_ratio", m.stroke.ratioToXHeight > 0
                                   ? Fixed(m.stroke.ratioToXHeight, kRatioDecimals)
                                   : "null");
    line.Field("ink_darkness", Fixed(m.stroke.darkness, kRatioDecimals));
    line.Field("x_height_px", Length(m.xHeightPx, scale));
    line.Field("capital_height_px", Length(m.capitalHeightPx.value_or(0), scale));
    line.Field("mm_per_px", m.scale.mmPerPx && *m.scale.mmPerPx > 0
                                ? Significant(*m.scale.mmPerPx / scale, kScaleDigits)
                                : "null");
    const std::string_view source = ScaleSourceName(m.scale.source);
    line.Field("scale_source", source.empty() ? "null" : JsonString(source));
    line.Field("words", std::to_string(m.words.size()));
    line.Field("connected_ratio", ConnectedRatio(m));
    line.Field("suggest", Suggestions(m, false));
    line.Field("suggest_confidence", Suggestions(m, true));
    return std::move(line).Close() + '\n';
}

std::string FailureLine(const FileReport &report) {
    const FileFailure failure = Outcome(report);
    if (failure == FileFailure::None)
        return {};
    std::string text = "pocherkon: «";
    AppendEscaped(text, report.file);
    text += "»: ";
    text += FailureText(failure);
    text += '\n';
    return text;
}

} // namespace pocherkon::measure
