// The measuring of a sample as the web page sees it, in a WebAssembly module
// of its own that the page loads only when a sample is first added. The
// page hands over the picture's grey bytes; it gets back plain objects of
// numbers, with the geometry in the picture's pixels, and (for the page's
// build) the pane's texts.

#include "measure/measure.h"
#include "measure/orientation.h"
#include "measure/texts.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::measure {
namespace {

using emscripten::val;

val Text(std::string_view text) { return val(std::string(text)); }

val Optional(const std::optional<double> &value) { return value ? val(*value) : val::null(); }

val BoxOf(const Box &box) {
    val out = val::object();
    out.set("x", box.x);
    out.set("y", box.y);
    out.set("width", box.width);
    out.set("height", box.height);
    return out;
}

// Points as one flat array x0, y0, x1, y1…: fewer objects to cross over.
val Points(const std::vector<Point> &points) {
    val out = val::array();
    for (const auto &p : points) {
        out.call<void>("push", p.x);
        out.call<void>("push", p.y);
    }
    return out;
}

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

val Result(const OrientedMeasurement &oriented) {
    const Measurement &m = oriented.measurement;
    val out = val::object();
    out.set("failure", Text(oriented.empty                          ? "empty"
                            : m.failure == Failure::NoWriting       ? "nowriting"
                                                                    : "none"));
    out.set("turn", static_cast<int>(oriented.turn) * 90);
    out.set("width", oriented.width);
    out.set("height", oriented.height);

    val lines = val::array();
    for (const auto &line : m.lines) {
        val item = val::object();
        item.set("bounds", BoxOf(line.bounds));
        item.set("baseline", Points(line.baseline));
        item.set("directionDeg", line.directionDeg);
        item.set("shape", Text(ShapeName(line.shape)));
        item.set("xHeightPx", line.xHeightPx);
        lines.call<void>("push", item);
    }
    out.set("lines", lines);
    out.set("baselineDeg", m.baselineDeg);
    out.set("lineShape", Text(ShapeName(m.lineShape)));

    if (m.slant) {
        val slant = val::object();
        slant.set("angleDeg", m.slant->angleDeg);
        slant.set("spreadDeg", m.slant->spreadDeg);
        val strokes = val::array();
        for (const auto &s : m.slant->strokes) {
            val item = val::array();
            for (const double v : {s.bottom.x, s.bottom.y, s.top.x, s.top.y, s.angleDeg})
                item.call<void>("push", v);
            strokes.call<void>("push", item);
        }
        slant.set("strokes", strokes);
        out.set("slant", slant);
    } else {
        out.set("slant", val::null());
    }

    val stroke = val::object();
    stroke.set("widthPx", m.stroke.widthPx);
    stroke.set("darkness", m.stroke.darkness);
    stroke.set("ratioToXHeight", m.stroke.ratioToXHeight);
    out.set("stroke", stroke);
    out.set("xHeightPx", m.xHeightPx);
    out.set("capitalHeightPx", Optional(m.capitalHeightPx));

    val scale = val::object();
    scale.set("mmPerPx", Optional(m.scale.mmPerPx));
    scale.set("source", Text(SourceName(m.scale.source)));
    scale.set("pitchPx", m.scale.pitchPx);
    out.set("scale", scale);

    val words = val::array();
    for (const auto &word : m.words) {
        val item = val::object();
        item.set("bounds", BoxOf(word.bounds));
        item.set("letters", word.letters);
        item.set("joinedLetters", word.joinedLetters);
        item.set("joins", Points(word.joins));
        item.set("heightTrend", word.heightTrend);
        words.call<void>("push", item);
    }
    out.set("words", words);
    out.set("connectedRatio", m.connectedRatio);

    val suggestions = val::array();
    for (const auto &s : m.suggestions) {
        val item = val::object();
        item.set("group", Text(s.group));
        item.set("option", s.option);
        item.set("confidence", s.confidence);
        suggestions.call<void>("push", item);
    }
    out.set("suggestions", suggestions);
    return out;
}

// `pixels` one byte a pixel, row after row; `options` may hold mmPerPx, or
// known: {x1, y1, x2, y2, mm} for a length the user marked.
val MeasureSample(val pixels, int width, int height, val options) {
    const auto bytes = emscripten::convertJSArrayToNumberVector<std::uint8_t>(pixels);
    if (width <= 0 || height <= 0 || bytes.size() != static_cast<std::size_t>(width) * height)
        return val::null();
    Options o;
    if (!options.isUndefined() && !options.isNull()) {
        const val mm = options["mmPerPx"];
        if (mm.isNumber())
            o.mmPerPx = mm.as<double>();
        const val known = options["known"];
        if (!known.isUndefined() && !known.isNull())
            o.knownLength = KnownLength{{known["x1"].as<double>(), known["y1"].as<double>()},
                                        {known["x2"].as<double>(), known["y2"].as<double>()},
                                        known["mm"].as<double>()};
    }
    return Result(MeasureUpright(GreyImage{width, height, bytes}, o));
}

val Texts() {
    val out = val::object();
    val texts = val::object();
    for (const auto &t : SampleTexts())
        texts.set(std::string(t.name), Text(t.text));
    out.set("texts", texts);
    val groups = val::array();
    for (const auto name : GroupsAPictureShows())
        groups.call<void>("push", Text(name));
    out.set("groupsShown", groups);
    return out;
}

} // namespace
} // namespace pocherkon::measure

EMSCRIPTEN_BINDINGS(pocherkon_measure) {
    emscripten::function("measure", &pocherkon::measure::MeasureSample);
    emscripten::function("sampleTexts", &pocherkon::measure::Texts);
}
