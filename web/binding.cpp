// The core as the web page sees it: every text and table it shows, the
// report, and the report file's bytes. Texts cross as JavaScript strings
// (embind reads and writes UTF-8); the file's Windows-1251 bytes cross as a
// Uint8Array, since a std::string would be read as UTF-8.

#include "captions.h"
#include "config.h"
#include "layout.h"
#include "messages.h"
#include "model.h"
#include "report.h"
#include "report_file.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <string>
#include <string_view>

namespace pocherkon {
namespace {

using emscripten::val;

val Text(std::string_view text) { return val(std::string(text)); }

val Rectangle(std::string_view name, const Rect &rect) {
    val place = val::object();
    place.set("name", Text(name));
    place.set("left", rect.left);
    place.set("top", rect.top);
    place.set("width", rect.width);
    place.set("height", rect.height);
    return place;
}

val Message(const MessageText &message) {
    val box = val::object();
    box.set("caption", Text(message.caption));
    val lines = val::array();
    for (const auto line : message.lines)
        lines.call<void>("push", Text(line));
    box.set("lines", lines);
    return box;
}

// Everything the page shows that is not a report, for writing the page when
// it is built and for the dialogs when it runs.
val Tables() {
    val tables = val::object();
    tables.set("title", Text(ApplicationTitle));
    tables.set("description", Text(Description));
    tables.set("version", Text(Version));

    val groups = val::array();
    for (const auto &group : Groups()) {
        val item = val::object();
        item.set("name", Text(group.name));
        item.set("caption", Text(group.caption));
        val options = val::array();
        for (const auto option : group.options)
            options.call<void>("push", Text(option));
        item.set("options", options);
        item.set("defaultIndex", group.defaultIndex);
        groups.call<void>("push", item);
    }
    tables.set("groups", groups);

    val marks = val::array();
    for (const auto &mark : Marks()) {
        val item = val::object();
        item.set("name", Text(mark.name));
        item.set("caption", Text(mark.caption));
        marks.call<void>("push", item);
    }
    tables.set("marks", marks);
    tables.set("marksBox", Text(kMarksBoxName));
    tables.set("marksCaption", Text(kMarksCaption));

    val layout = val::array();
    for (const auto &place : Form1Layout())
        layout.call<void>("push", Rectangle(place.name, place.rect));
    tables.set("layout", layout);
    val marksLayout = val::array();
    for (const auto &place : MarksLayout())
        marksLayout.call<void>("push", Rectangle(place.name, place.rect));
    tables.set("marksLayout", marksLayout);
    tables.set("client",
               Rectangle("Form1", {0, 0, kForm1ClientSize.width, kForm1ClientSize.height}));
    tables.set("form2",
               Rectangle("Form2", {0, 0, kForm2ClientSize.width, kForm2ClientSize.height}));
    tables.set("memo1", Rectangle(kMemo1Place.name, kMemo1Place.rect));
    tables.set("fontPointSize", kFormFontPointSize);
    tables.set("dotsPerInch", kLayoutDotsPerInch);

    val captions = val::object();
    const std::pair<std::string_view, std::string_view> texts[] = {
        {"N1", kMenuN1},
        {"N2", kMenuN2},
        {"N3", kMenuN3},
        {"N4", kMenuN4},
        {"N5", kMenuN5},
        {"N6", kMenuN6},
        {"N7", kMenuN7},
        {"N8", kMenuN8},
        {"Form2", kReportWindowCaption},
        {"Button1", kButton1Caption},
        {"Button2", kButton2Caption},
        {"Memo1", kMemo1AccessibleName},
        {"Copy", kMenuCopy},
        {"SelectAll", kMenuSelectAll},
        {"Print", kMenuPrint},
        {"FileName", kReportFileName},
        {"FilterName", kReportFilterName},
        {"Extension", kReportDefaultExtension},
        {"PrintFooter", kPrintFooterTitle},
        {"PageNumber", kPrintPageNumber},
        {"Ok", kMessageBoxOk},
        {"NotEncodable", kNotEncodableMessage},
    };
    for (const auto &[name, text] : texts)
        captions.set(std::string(name), Text(text));
    tables.set("captions", captions);

    val walkthrough = val::array();
    for (const auto &step : WalkthroughSteps())
        walkthrough.call<void>("push", Message(step));
    val messages = val::object();
    messages.set("N5", walkthrough);
    messages.set("N3", Message(AboutMessage()));
    messages.set("N4", Message(SourceMessage()));
    messages.set("N8", Message(NeededMessage()));
    tables.set("messages", messages);
    return tables;
}

// `answers` holds a number per group and a boolean per mark, named after
// their controls; `when` the local time's fields; `names` the locale's
// weekdays (Sunday first), stand-alone months and time separator (null when
// the locale cannot give one).
val Compose(val answers, val when, val names) {
    TSelection selection{};
    for (const auto &group : Groups())
        selection.*group.field = answers[std::string(group.name)].as<int>();
    for (const auto &mark : Marks())
        selection.*mark.field = answers[std::string(mark.name)].as<bool>();

    LocalDateTime time;
    time.year = when["year"].as<int>();
    time.month = when["month"].as<int>();
    time.day = when["day"].as<int>();
    time.dayOfWeek = when["dayOfWeek"].as<int>();
    time.hour = when["hour"].as<int>();
    time.minute = when["minute"].as<int>();

    DateNames dateNames;
    for (std::size_t i = 0; i < dateNames.weekdays.size(); ++i)
        dateNames.weekdays[i] = names["weekdays"][i].as<std::string>();
    for (std::size_t i = 0; i < dateNames.months.size(); ++i)
        dateNames.months[i] = names["months"][i].as<std::string>();
    const val separator = names["timeSeparator"];
    if (!separator.isNull() && !separator.isUndefined())
        dateNames.timeSeparator = separator.as<std::string>();

    val lines = val::array();
    for (const auto &line : ComposeReport(selection, time, dateNames))
        lines.call<void>("push", Text(line));
    return lines;
}

// The report file's bytes for the lines, or null if one cannot be encoded.
val Encode(val lines) {
    const auto texts = emscripten::vecFromJSArray<std::string>(lines);
    const auto bytes = EncodeReport(texts);
    if (!bytes)
        return val::null();
    const val view(emscripten::typed_memory_view(
        bytes->size(), reinterpret_cast<const unsigned char *>(bytes->data())));
    // A copy: the view would dangle once the string is gone.
    return val::global("Uint8Array").new_(view);
}

// The default error report's text for a failure's message.
std::string ErrorText(const std::string &message) { return DefaultErrorText(message); }

} // namespace
} // namespace pocherkon

EMSCRIPTEN_BINDINGS(pocherkon) {
    emscripten::function("tables", &pocherkon::Tables);
    emscripten::function("composeReport", &pocherkon::Compose);
    emscripten::function("encodeReport", &pocherkon::Encode);
    emscripten::function("errorText", &pocherkon::ErrorText);
}
