// The measuring of a sample as the web page sees it, in a WebAssembly module
// of its own that the page loads only when a sample is first added. A plain
// C interface that answers in JSON: no binding library, so that the module
// and its loader stay small. The page hands over the picture's grey bytes;
// it gets back what was measured, the geometry in the picture's pixels.

#include "measure.h"
#include "orientation.h"
#include "texts.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::measure {
namespace {

// JSON written by hand: numbers to two decimals (enough for pixels and
// degrees), strings only of the program's own texts and names.
class Json {
public:
    Json &Raw(std::string_view text) {
        out_ += text;
        return *this;
    }
    // To `places` decimals; no printf, whose code would double the
    // module's size.
    Json &Number(double value, int places = 2) {
        if (!std::isfinite(value))
            return Raw("null");
        long long unit = 1;
        for (int i = 0; i < places; ++i)
            unit *= 10;
        long long scaled = std::llround(value * static_cast<double>(unit));
        if (scaled < 0) {
            out_ += '-';
            scaled = -scaled;
        }
        out_ += std::to_string(scaled / unit);
        std::string decimals = std::to_string(unit + scaled % unit).substr(1);
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        if (!decimals.empty())
            out_ += '.' + decimals;
        return *this;
    }
    Json &Optional(const std::optional<double> &value) {
        return value ? Number(*value) : Raw("null");
    }
    Json &String(std::string_view text) {
        out_ += '"';
        for (const char c : text) {
            if (c == '"' || c == '\\')
                out_ += '\\';
            if (c == '\n') {
                out_ += "\\n";
                continue;
            }
            out_ += c;
        }
        out_ += '"';
        return *this;
    }
    Json &Key(std::string_view name) {
        Separate();
        return String(name).Raw(":");
    }
    Json &Open(char bracket) {
        Separate();
        out_ += bracket;
        return *this;
    }
    Json &Close(char bracket) {
        out_ += bracket;
        return *this;
    }
    // An element of an array.
    Json &Item() {
        Separate();
        return *this;
    }
    Json &Box(const measure::Box &box) {
        Open('{').Key("x").Number(box.x).Key("y").Number(box.y);
        return Key("width").Number(box.width).Key("height").Number(box.height).Close('}');
    }
    Json &Points(const std::vector<Point> &points) {
        Open('[');
        for (const auto &p : points) {
            Item().Number(p.x);
            Item().Number(p.y);
        }
        return Close(']');
    }
    char *Release() {
        auto *copy = static_cast<char *>(std::malloc(out_.size() + 1));
        if (copy)
            std::memcpy(copy, out_.c_str(), out_.size() + 1);
        return copy;
    }

private:
    // A comma before every member or element but a container's first.
    void Separate() {
        if (!out_.empty() && out_.back() != '{' && out_.back() != '[' && out_.back() != ':')
            out_ += ',';
    }
    std::string out_;
};

std::string_view ShapeName(LineShape shape) {
    switch (shape) {
    case LineShape::Wavy:
        return "wavy";
    case LineShape::Arched:
        return "arched";
    case LineShape::Straight:
        break;
    }
    return "straight";
}

std::string_view SourceName(ScaleSource source) {
    switch (source) {
    case ScaleSource::Given:
        return "given";
    case ScaleSource::UserMarked:
        return "user";
    case ScaleSource::SquaredPaper:
        return "squared";
    case ScaleSource::RuledPaper:
        return "ruled";
    case ScaleSource::None:
        break;
    }
    return "none";
}

std::string_view FailureName(const OrientedMeasurement &oriented) {
    if (oriented.empty)
        return "empty";
    switch (oriented.measurement.failure) {
    case Failure::None:
        return "none";
    case Failure::BadImage:
        return "bad";
    case Failure::NoWriting:
    case Failure::Sideways: // either way round: nothing that reads as lines
        break;
    }
    return "nowriting";
}

void Write(Json &j, const OrientedMeasurement &oriented) {
    const Measurement &m = oriented.measurement;
    j.Open('{').Key("failure").String(FailureName(oriented));
    j.Key("turn").Number(static_cast<int>(oriented.turn) * 90);
    j.Key("width").Number(oriented.width).Key("height").Number(oriented.height);
    j.Key("lines").Open('[');
    for (const auto &line : m.lines) {
        j.Open('{').Key("bounds").Box(line.bounds).Key("baseline").Points(line.baseline);
        j.Key("directionDeg").Number(line.directionDeg).Key("shape").String(ShapeName(line.shape));
        j.Key("xHeightPx").Number(line.xHeightPx).Close('}');
    }
    j.Close(']');
    j.Key("baselineDeg").Number(m.baselineDeg).Key("lineShape").String(ShapeName(m.lineShape));
    j.Key("slant");
    if (m.slant) {
        j.Open('{').Key("angleDeg").Number(m.slant->angleDeg);
        j.Key("spreadDeg").Number(m.slant->spreadDeg).Key("strokes").Open('[');
        for (const auto &s : m.slant->strokes) {
            j.Open('[');
            for (const double v : {s.bottom.x, s.bottom.y, s.top.x, s.top.y, s.angleDeg})
                j.Item().Number(v);
            j.Close(']');
        }
        j.Close(']').Close('}');
    } else {
        j.Raw("null");
    }
    j.Key("stroke").Open('{').Key("widthPx").Number(m.stroke.widthPx);
    j.Key("darkness").Number(m.stroke.darkness);
    j.Key("ratioToXHeight").Number(m.stroke.ratioToXHeight).Close('}');
    j.Key("xHeightPx").Number(m.xHeightPx).Key("capitalHeightPx").Optional(m.capitalHeightPx);
    // Millimetres a pixel are small: kept to more places than two.
    j.Key("scale").Open('{').Key("mmPerPx");
    if (m.scale.mmPerPx)
        j.Number(*m.scale.mmPerPx, 6);
    else
        j.Raw("null");
    j.Key("source").String(SourceName(m.scale.source)).Key("pitchPx").Number(m.scale.pitchPx);
    j.Close('}');
    j.Key("words").Open('[');
    for (const auto &word : m.words) {
        j.Open('{').Key("bounds").Box(word.bounds).Key("letters").Number(word.letters);
        j.Key("joinedLetters").Number(word.joinedLetters).Key("joins").Points(word.joins);
        j.Key("heightTrend").Number(word.heightTrend).Close('}');
    }
    j.Close(']');
    j.Key("connectedRatio").Number(m.connectedRatio).Key("suggestions").Open('[');
    for (const auto &s : m.suggestions) {
        j.Open('{').Key("group").String(s.group).Key("option").Number(s.option);
        j.Key("confidence").Number(s.confidence).Close('}');
    }
    j.Close(']').Close('}');
}

} // namespace
} // namespace pocherkon::measure

extern "C" {

// `pixels` one byte a pixel, row after row. `mmPerPx` is the scale where the
// caller knows it (0 where not); `knownMm` above 0 gives a length the user
// marked from (x1, y1) to (x2, y2). The answer is JSON in memory the caller
// frees, or null where the sizes do not fit the bytes.
EMSCRIPTEN_KEEPALIVE char *pocherkon_measure_sample(const std::uint8_t *pixels, int width,
                                                    int height, double mmPerPx, double x1,
                                                    double y1, double x2, double y2,
                                                    double knownMm) {
    using namespace pocherkon::measure;
    if (!pixels || width <= 0 || height <= 0)
        return nullptr;
    Options options;
    if (mmPerPx > 0)
        options.mmPerPx = mmPerPx;
    if (knownMm > 0)
        options.knownLength = KnownLength{{x1, y1}, {x2, y2}, knownMm};
    const GreyImage image{
        width,
        height,
        {pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height)}};
    Json json;
    Write(json, MeasureUpright(image, options));
    return json.Release();
}

// The pane's texts by name, and the groups a picture can speak to.
EMSCRIPTEN_KEEPALIVE char *pocherkon_sample_texts() {
    using namespace pocherkon::measure;
    Json json;
    json.Open('{').Key("texts").Open('{');
    for (const auto &t : SampleTexts())
        json.Key(t.name).String(t.text);
    json.Close('}').Key("groupsShown").Open('[');
    for (const auto name : GroupsAPictureShows())
        json.Item().String(name);
    json.Close(']').Close('}');
    return json.Release();
}
}
