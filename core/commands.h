#pragma once

#include "report.h"
#include "selection.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pocherkon {

struct MessageText;

// The main menu's commands, the same in every front-end.
enum class Command {
    Reset,       // "Очистить"
    About,       // "О программе"
    Source,      // "Источник"
    Walkthrough, // "Как проводить исследование"
    Exit,        // "Выход"
    Report,      // "Диагноз"
    Needed,      // "Образцы для исследования"
};

// One entry of the main menu, named after its control. An entry without a
// command opens a drop-down: the entries that name it as their parent.
struct MenuEntry {
    std::string_view name; // "N1" ... "N8"
    std::string_view caption;
    std::string_view parent; // the drop-down it stands in; empty on the menu bar
    std::optional<Command> command;
};

// In the order the menu shows them, a drop-down's entries right after it.
std::span<const MenuEntry> MainMenuEntries();
const MenuEntry *FindMenuEntry(std::string_view name);

// What each front-end does for the commands: its windows, its dialogs, its
// clock. Every operation that shows something returns once the user has
// dismissed it.
class Host {
public:
    virtual ~Host() = default;

    // The questionnaire's answers as its controls hold them, and setting them.
    virtual TSelection Answers() = 0;
    virtual void SetAnswers(const TSelection &answers) = 0;
    // The report window, modal, showing the report it is given.
    virtual void ShowReport(const ReportLines &report) = 0;
    // An information box: caption, the lines one after another, one OK.
    virtual void ShowMessage(const MessageText &message) = 0;
    // The Save dialog: the name the user confirmed, or nothing.
    virtual std::optional<std::filesystem::path> AskSaveName() = 0;
    // The application's error box for a failure's message (UTF-8).
    virtual void ShowError(std::string_view message) = 0;
    // The local clock now, and the user's locale's date names.
    virtual LocalDateTime Now() = 0;
    virtual DateNames LocaleNames() = 0;
    // Ends the process at once with the status, closing no window.
    virtual void Quit(int status) = 0;
};

void RunCommand(Command command, Host &host);

// "Сохранить" in the report window: the Save dialog, then the report
// written to the name chosen; a failure goes to the error box. Only in
// builds with the platform savers.
void SaveReport(Host &host, std::span<const std::string> report);

// The text selected in a memo that shows the lines joined by `separator`,
// the selection given in UTF-16 code units as the memo counts them (`end`
// past the text counts as its end). UTF-8, empty for an empty selection.
std::string SelectedText(std::span<const std::string> lines, std::string_view separator,
                         std::size_t start, std::size_t end);

// How the Save dialog's file system reads names.
struct FileNameRules {
    std::string_view separators;                          // what ends a folder's part of a path
    bool (*sameName)(std::string_view, std::string_view); // the same file's name
};

// The warning that refuses a name typed in the Save dialog, given the path
// the dialog made of it; nothing when that path carries the typed name (with
// the default extension added where the dialog adds it) or nothing was typed
// (a native dialog, which reports names as they are). The dialog reads a
// '"' as quoting a list of names, so a name holding one is always refused.
std::optional<std::string> TypedNameRefusal(std::string_view typed, std::string_view chosen,
                                            const FileNameRules &rules);

// A text of the Save dialog with its "%1" replaced.
std::string WithName(std::string_view text, std::string_view name);

} // namespace pocherkon
