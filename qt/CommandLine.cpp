/*
 * Turns the parsed arguments into either an exit status or an empty optional, which lets the
 * program start. The toolkit's option table goes to the parser along with the arguments, and the
 * resulting action alone selects the branch.
 */
#include "CommandLine.h"

#include "MeasureCommand.h"
#include "command_line.h"

#include <array>
#include <iostream>
#include <string>
#include <vector>

namespace pocherkon {

namespace {

// The options QGuiApplication and QApplication take themselves, with their
// X11 aliases.
constexpr std::array<ToolkitOption, 22> kQtOptions{{
    {"platform", true},      {"platformpluginpath", true},
    {"platformtheme", true}, {"plugin", true},
    {"qmljsdebugger", true}, {"qwindowgeometry", true},
    {"geometry", true},      {"qwindowicon", true},
    {"icon", true},          {"qwindowtitle", true},
    {"title", true},         {"display", true},
    {"name", true},          {"session", true},
    {"style", true},         {"stylesheet", true},
    {"reverse", false},      {"widgetcount", false},
    {"nograb", false},       {"dograb", false},
    {"sync", false},         {"testability", false},
}};

} // namespace

std::optional<int> AnswerCommandLine(int argc, char *argv[]) {
    // Skips the program name, so argc must be at least 1.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLineRequest request =
        ParseCommandLine(arguments, CommandLineSyntax::Posix, kQtOptions);
    switch (request.action) {
    case CommandLineAction::Run:
        return std::nullopt;
    case CommandLineAction::Help:
        std::cout << UsageText(CommandLineSyntax::Posix) << std::flush;
        // Tested after the flush, since a failed write may not show while the text is still
        // buffered; a full disk behind a redirection then gives 1.
        return std::cout ? 0 : 1;
    case CommandLineAction::Version:
        std::cout << VersionText() << std::endl;
        return std::cout ? 0 : 1;
    case CommandLineAction::Measure:
        return MeasureFiles(argc, argv, request.files);
    case CommandLineAction::Invalid:
        // Goes to the error stream, so redirected standard output does not receive it.
        std::cerr << ProblemText(request) << UsageText(CommandLineSyntax::Posix);
        return kUsageExitStatus;
    }
    // Every case returns, so only a value outside those listed gets here.
    return std::nullopt;
}

} // namespace pocherkon
