/*
 * Turns the program's arguments into one request and words the texts that answer it.
 * ParseCommandLine reads from left to right, trying the program's own spellings first and the
 * toolkit's options after them; help, version or an unknown argument returns at once, so nothing
 * later on the line is looked at. An invalid request carries the offending argument, which
 * ProblemText later puts into its message. The functions keep no state between calls and print
 * nothing themselves: the caller gets strings and a request to act on.
 */
#include "command_line.h"

#include "config.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pocherkon {

namespace {

using namespace std::string_view_literals;

// Views only: they stay valid after SpellingsOf returns because the arrays behind them are
// constants that live as long as the program.
struct Spellings {
    std::span<const std::string_view> help;
    std::span<const std::string_view> version;
};

constexpr std::array kPosixHelp{"-h"sv, "--help"sv};
constexpr std::array kPosixVersion{"--version"sv};
constexpr std::array kWindowsHelp{"/?"sv, "-?"sv, "-h"sv, "--help"sv};
constexpr std::array kWindowsVersion{"--version"sv, "/version"sv};
// Only the Linux program measures on the terminal.
constexpr std::string_view kMeasure = "--measure";

Spellings SpellingsOf(CommandLineSyntax syntax) {
    if (syntax == CommandLineSyntax::Windows)
        return {kWindowsHelp, kWindowsVersion};
    return {kPosixHelp, kPosixVersion};
}

bool Contains(std::span<const std::string_view> list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Qt takes its options with one dash or two, the value after a space or an
// equals sign. Returns how many arguments the option uses (0: not one).
size_t ToolkitArgumentCount(std::span<const ToolkitOption> options,
                            std::span<const std::string> rest) {
    std::string_view argument = rest.front();
    if (!argument.starts_with('-'))
        return 0;
    // After this "-style=fusion" and "--style=fusion" both read "style=fusion". A lone "-" or "--"
    // leaves nothing, and the empty name is turned down below.
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    const auto equals = argument.find('=');
    // Without an equals sign `equals` is npos, and substr then takes the whole argument as the
    // name.
    const std::string_view name = argument.substr(0, equals);
    const auto option = std::find_if(options.begin(), options.end(),
                                     [name](const ToolkitOption &o) { return o.name == name; });
    if (name.empty() || option == options.end())
        return 0;
    // A value after the equals sign is part of the same argument, so one is used up. An option
    // that takes no value is not recognised when written with one.
    if (equals != std::string_view::npos)
        return option->takesValue ? 1 : 0;
    if (!option->takesValue)
        return 1;
    // "-platform xcb" uses two arguments. The value is not examined, so it may itself start with a
    // dash; with "-platform" last on the line there is no value and the option counts as not
    // known.
    return rest.size() >= 2 ? 2 : 0;
}

} // namespace

CommandLineRequest ParseCommandLine(std::span<const std::string> arguments,
                                    CommandLineSyntax syntax,
                                    std::span<const ToolkitOption> toolkitOptions) {
    const Spellings spellings = SpellingsOf(syntax);
    const bool measureSpelled = syntax == CommandLineSyntax::Posix;
    bool measuring = false;
    bool optionsEnded = false;
    std::vector<std::string> files;
    // The loop has no step of its own: each branch moves `i` on by what it used, one for a file,
    // two for an option with a separate value. A new branch must do the same or the loop never
    // ends.
    for (size_t i = 0; i < arguments.size();) {
        const std::string &argument = arguments[i];
        // A file's name may look like anything once the options have ended;
        // before that, "-" and what starts with it are options.
        if (measuring && (optionsEnded || !argument.starts_with('-'))) {
            // This test stands before the help and version ones, so after "--measure --" even
            // "--help" is taken as a file name, while after "--measure" alone it still asks for
            // help.
            files.push_back(argument);
            ++i;
            continue;
        }
        if (Contains(spellings.help, argument))
            return {CommandLineAction::Help, {}, {}, {}};
        if (Contains(spellings.version, argument))
            return {CommandLineAction::Version, {}, {}, {}};
        // Seen again before the options end, "--measure" changes nothing. With the Windows syntax
        // it gets no special treatment and goes on to the toolkit check.
        if (measureSpelled && argument == kMeasure) {
            measuring = true;
            ++i;
            continue;
        }
        if (measuring && argument == "--") {
            optionsEnded = true;
            ++i;
            continue;
        }
        const size_t used = ToolkitArgumentCount(toolkitOptions, arguments.subspan(i));
        // Zero would also leave `i` where it is, so returning here keeps the loop moving. A plain
        // word before "--measure" ends up here too, since files are collected only while
        // measuring.
        if (used == 0)
            return {CommandLineAction::Invalid, CommandLineProblem::UnknownArgument, argument, {}};
        i += used;
    }
    // Reaching the end without "--measure" means the line was empty or held toolkit options only;
    // the default request is Run.
    if (!measuring)
        return {};
    if (files.empty())
        return {CommandLineAction::Invalid, CommandLineProblem::NoFiles, std::string(kMeasure), {}};
    return {CommandLineAction::Measure, {}, {}, std::move(files)};
}

std::string UsageText(CommandLineSyntax syntax) {
    std::string text;
    if (syntax == CommandLineSyntax::Windows) {
        text = "Использование: pocherkon.exe [параметр]\n"
               "\n"
               "/? или --help — эта справка\n"
               "--version — версия программы\n";
    } else {
        text = "Использование: pocherkon [ПАРАМЕТР]\n"
               "   или: pocherkon --measure ФАЙЛ...\n"
               "\n"
               "  -h, --help     показать эту справку и выйти\n"
               "      --version  показать версию программы и выйти\n"
               "      --measure  измерить почерк на изображениях, не открывая окна:\n"
               "                 по строке JSON на каждый файл; код выхода 0, когда\n"
               "                 измерены все файлы, 1, когда какой-то нет\n"
               "\n"
               "Принимаются и стандартные параметры Qt, например -platform и -style.\n"
               "При неверных параметрах код выхода 2.\n";
    }
    text += "\nБез параметров открывается главное окно программы.\n";
    text += "Сообщения о неполадках: ";
    text += ContactEmail;
    text += "\n";
    return text;
}

std::string VersionText() {
    std::string text(ApplicationTitle);
    text += ' ';
    text += Version;
    return text;
}

std::string InvalidArgumentText(std::string_view argument) {
    std::string text = "Неизвестный параметр: «";
    text += argument;
    text += "»\n";
    return text;
}

// Only NoFiles has wording of its own; every other value of `problem` gets the unknown argument
// line, so a new problem needs its branch here.
std::string ProblemText(const CommandLineRequest &request) {
    if (request.problem == CommandLineProblem::NoFiles) {
        std::string text = "Не указаны файлы для «";
        text += request.argument;
        text += "»\n";
        return text;
    }
    return InvalidArgumentText(request.argument);
}

} // namespace pocherkon
