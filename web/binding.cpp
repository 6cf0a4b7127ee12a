// The core as the web page sees it: every text and table it shows, the
// report, and the report file's bytes. Texts cross as JavaScript strings
// (embind reads and writes UTF-8); the file's Windows-1251 bytes cross as a
// Uint8Array, since a std::string would be read as UTF-8.

#include "captions.h"
#include "commands.h"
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

    // The main menu, in the order it shows its entries; `command` is false
    // for an entry that opens a drop-down.
    val menu = val::array();
    for (const auto &entry : MainMenuEntries()) {
        val item = val::object();
        item.set("name", Text(entry.name));
        item.set("caption", Text(entry.caption));
        item.set("parent", Text(entry.parent));
        item.set("command", entry.command.has_value());
        menu.call<void>("push", item);
    }
    tables.set("menu", menu);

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
        {"NoScript", kNoScriptNotice},
        {"NoCore", kNoCoreNotice},
        {"CoreLoading", kCoreLoadingNotice},
        {"ReleaseWaiting", kReleaseWaitingNotice},
        {"ReleaseOpened", kReleaseOpenedNotice},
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
// their controls.
TSelection SelectionOf(const val &answers) {
    TSelection selection{};
    for (const auto &group : Groups())
        selection.*group.field = answers[std::string(group.name)].as<int>();
    for (const auto &mark : Marks())
        selection.*mark.field = answers[std::string(mark.name)].as<bool>();
    return selection;
}

val AnswersOf(const TSelection &selection) {
    val answers = val::object();
    for (const auto &group : Groups())
        answers.set(std::string(group.name), selection.*group.field);
    for (const auto &mark : Marks())
        answers.set(std::string(mark.name), selection.*mark.field);
    return answers;
}

// `when` holds the local time's fields.
LocalDateTime TimeOf(const val &when) {
    LocalDateTime time;
    time.year = when["year"].as<int>();
    time.month = when["month"].as<int>();
    time.day = when["day"].as<int>();
    time.dayOfWeek = when["dayOfWeek"].as<int>();
    time.hour = when["hour"].as<int>();
    time.minute = when["minute"].as<int>();
    return time;
}

// `names` holds the locale's weekdays (Sunday first), stand-alone months and
// time separator (null when the locale cannot give one).
DateNames NamesOf(const val &names) {
    DateNames dateNames;
    for (std::size_t i = 0; i < dateNames.weekdays.size(); ++i)
        dateNames.weekdays[i] = names["weekdays"][i].as<std::string>();
    for (std::size_t i = 0; i < dateNames.months.size(); ++i)
        dateNames.months[i] = names["months"][i].as<std::string>();
    const val separator = names["timeSeparator"];
    if (!separator.isNull() && !separator.isUndefined())
        dateNames.timeSeparator = separator.as<std::string>();
    return dateNames;
}

val Lines(const ReportLines &report) {
    val lines = val::array();
    for (const auto &line : report)
        lines.call<void>("push", Text(line));
    return lines;
}

val Compose(val answers, val when, val names) {
    return Lines(ComposeReport(SelectionOf(answers), TimeOf(when), NamesOf(names)));
}

// The page as the commands' host: an object with a method per operation,
// with the arguments and results above. Its dialogs are asynchronous: it
// queues each box and report to show after the one before.
class PageHost final : public Host {
public:
    explicit PageHost(val page) : page_(std::move(page)) {}

    TSelection Answers() override { return SelectionOf(page_.call<val>("answers")); }
    void SetAnswers(const TSelection &answers) override {
        page_.call<void>("setAnswers", AnswersOf(answers));
    }
    void ShowReport(const ReportLines &report) override {
        page_.call<void>("showReport", Lines(report));
    }
    void ShowMessage(const MessageText &message) override {
        page_.call<void>("showMessage", Message(message));
    }
    // The page saves through the browser's own means, which ask for the name
    // themselves; no command here saves.
    std::optional<std::filesystem::path> AskSaveName() override { return std::nullopt; }
    void ShowError(std::string_view message) override {
        page_.call<void>("showError", Text(message));
    }
    LocalDateTime Now() override { return TimeOf(page_.call<val>("now")); }
    DateNames LocaleNames() override { return NamesOf(page_.call<val>("dateNames")); }
    void Quit(int status) override { page_.call<void>("quit", status); }

private:
    val page_;
};

// Runs the command of the menu entry so named; false for a name that has
// none.
bool Run(const std::string &entry, val page) {
    const MenuEntry *found = FindMenuEntry(entry);
    if (!found || !found->command)
        return false;
    PageHost host(std::move(page));
    RunCommand(*found->command, host);
    return true;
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
    emscripten::function("runCommand", &pocherkon::Run);
    emscripten::function("encodeReport", &pocherkon::Encode);
    emscripten::function("errorText", &pocherkon::ErrorText);
}
