/*
 * Holds the main menu as a table and carries out its commands through a Host, which supplies the
 * answers, time and date names and shows the results. A front end can look up an entry by name and
 * pass that entry's command to RunCommand. The remaining functions work on plain text for the
 * report window and its Save dialog: cutting out a selection, filling a name into a message and
 * checking a typed file name. None of them changes shared state.
 */
#include "commands.h"

#include "captions.h"
#include "messages.h"

#include <array>

namespace pocherkon {
namespace {

// N1 has no command because it only opens the menu that holds the entries naming it; code that
// runs an entry must check for nullopt first.
const std::array kMainMenu{
    MenuEntry{"N1", kMenuN1, {}, std::nullopt},
    MenuEntry{"N3", kMenuN3, "N1", Command::About},
    MenuEntry{"N4", kMenuN4, "N1", Command::Source},
    MenuEntry{"N8", kMenuN8, "N1", Command::Needed},
    MenuEntry{"N6", kMenuN6, "N1", Command::Exit},
    MenuEntry{"N2", kMenuN2, {}, Command::Reset},
    MenuEntry{"N7", kMenuN7, {}, Command::Report},
    MenuEntry{"N5", kMenuN5, {}, Command::Walkthrough},
};

// UTF-16 code units of the UTF-8 sequence that starts with `lead`.
std::size_t Utf16Units(unsigned char lead) { return lead >= 0xF0 ? 2 : 1; }

// Bytes after the first in a UTF-8 character have the form 10xxxxxx. In "П", 0xD0 masks to 0xC0
// and starts a character, 0x9F masks to 0x80 and continues it.
bool IsLeadByte(unsigned char c) { return (c & 0xC0) != 0x80; }

} // namespace

std::span<const MenuEntry> MainMenuEntries() { return kMainMenu; }

// The pointer leads into the constant table, so the caller never frees it; an unknown name gives
// null.
const MenuEntry *FindMenuEntry(std::string_view name) {
    for (const MenuEntry &entry : kMainMenu)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

void RunCommand(Command command, Host &host) {
    switch (command) {
    case Command::Reset:
        host.SetAnswers(DefaultSelection());
        return;
    case Command::About:
        host.ShowMessage(AboutMessage());
        return;
    case Command::Source:
        host.ShowMessage(SourceMessage());
        return;
    case Command::Needed:
        host.ShowMessage(NeededMessage());
        return;
    case Command::Walkthrough:
        // Each box after the previous one is dismissed, however it was.
        for (const MessageText &step : WalkthroughSteps())
            host.ShowMessage(step);
        return;
    case Command::Exit:
        host.Quit(0);
        return;
    case Command::Report: {
        // One after another: the order of a call's arguments is the compiler's.
        const TSelection answers = host.Answers();
        const LocalDateTime now = host.Now();
        const DateNames names = host.LocaleNames();
        host.ShowReport(ComposeReport(answers, now, names));
        return;
    }
    }
}

// `start` and `end` count UTF-16 units over the lines joined by the separator, while the text
// itself is UTF-8, so the walk goes character by character and tracks both. In "a😀b" the range 1
// to 3 gives "😀", which takes two units. A character is taken whole when its first unit lies in
// the range, so a range starting at 2 leaves the emoji out.
std::string SelectedText(std::span<const std::string> lines, std::string_view separator,
                         std::size_t start, std::size_t end) {
    std::string selected;
    std::size_t position = 0; // in UTF-16 units, of the byte looked at
    const auto take = [&](std::string_view text) {
        for (std::size_t i = 0; i < text.size() && position < end;) {
            std::size_t next = i + 1;
            while (next < text.size() && !IsLeadByte(static_cast<unsigned char>(text[next])))
                ++next;
            if (position >= start)
                selected.append(text.substr(i, next - i));
            position += Utf16Units(static_cast<unsigned char>(text[i]));
            i = next;
        }
    };
    for (std::size_t i = 0; i < lines.size() && position < end; ++i) {
        if (i > 0)
            take(separator);
        take(lines[i]);
    }
    return selected;
}

std::string WithName(std::string_view text, std::string_view name) {
    std::string result(text);
    // Only the first "%1" is replaced, and the inserted name is not searched again, so a file name
    // that contains "%1" itself stays as typed.
    if (const std::size_t at = result.find("%1"); at != std::string::npos)
        result.replace(at, 2, name);
    return result;
}

std::optional<std::string> TypedNameRefusal(std::string_view typed, std::string_view chosen,
                                            const FileNameRules &rules) {
    // The quote test comes first, before any comparison with the chosen path. An empty name gets
    // no refusal.
    if (typed.find('"') != std::string_view::npos)
        return WithName(kQuoteInNameWarning, typed);
    if (typed.empty())
        return std::nullopt;
    const auto namePart = [&rules](std::string_view path) {
        const std::size_t end = path.find_last_of(rules.separators);
        return end == std::string_view::npos ? path : path.substr(end + 1);
    };
    const std::string_view name = namePart(typed);
    const std::string_view got = namePart(chosen);
    const std::string withExtension =
        std::string(name) + "." + std::string(kReportDefaultExtension);
    // Typed "note" agrees with a chosen "note" or "note.txt", as the dialog may have added the
    // extension. Only the parts after the last separator are compared, by the platform's own rule
    // for equal names. A typed path ending in a separator has no name and is refused.
    if (!name.empty() && (rules.sameName(got, name) || rules.sameName(got, withExtension)))
        return std::nullopt;
    return WithName(kUnreadableNameWarning, typed);
}

} // namespace pocherkon
