/*
 * Turns the command line into either a go-ahead to start or a box and an exit status. The
 * arguments reach the parser as UTF-8, and the action it returns picks the box's text and icon.
 */
#include "CommandLine.h"

#include "Application.h"
#include "Dialogs.h"
#include "Text.h"
#include "command_line.h"

#include <vector>

namespace pocherkon {

namespace {

// Captioned with the application's title; no line break at the end.
void ShowBox(std::string_view text, UINT icon) {
    // Only the view shrinks, not the caller's string: "a\n\n" is shown as "a".
    while (text.ends_with('\n'))
        text.remove_suffix(1);
    Dialogs::ShowBox(nullptr, Application::Title(), Dialogs::BoxText(text), icon);
}

} // namespace

std::optional<int> AnswerCommandLine(std::span<const std::wstring> arguments) {
    std::vector<std::string> utf8;
    utf8.reserve(arguments.size());
    for (const auto &argument : arguments)
        utf8.push_back(ToUtf8(argument));
    const CommandLineRequest request = ParseCommandLine(utf8, CommandLineSyntax::Windows);
    switch (request.action) {
    case CommandLineAction::Run:
        return std::nullopt;
    case CommandLineAction::Help:
        ShowBox(UsageText(CommandLineSyntax::Windows), 0);
        return 0;
    case CommandLineAction::Version:
        ShowBox(VersionText(), 0);
        return 0;
    case CommandLineAction::Measure: // only the Linux program measures
    case CommandLineAction::Invalid:
        // The problem comes first, then the usage. Measure shares this path, so here it ends with
        // the same exit status as an invalid command line.
        ShowBox(ProblemText(request) + "\n" + UsageText(CommandLineSyntax::Windows), MB_ICONERROR);
        return kUsageExitStatus;
    }
    return std::nullopt;
}

} // namespace pocherkon
