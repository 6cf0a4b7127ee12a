#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon {

// What the command line asks of the program: the window, only an answer, or
// (on Linux) measuring sample images on the terminal.
enum class CommandLineAction { Run, Help, Version, Measure, Invalid };

// Why a command line is invalid.
enum class CommandLineProblem { None, UnknownArgument, NoFiles };

// How a platform spells options: Linux with dashes only; Windows also with a
// slash ("/?"), where a path never starts with one.
enum class CommandLineSyntax { Posix, Windows };

// An option of the toolkit under the program, left to the toolkit (Qt's
// "-platform xcb", "-style=fusion", also with two dashes).
struct ToolkitOption {
    std::string_view name; // without dashes
    bool takesValue = false;
};

struct CommandLineRequest {
    CommandLineAction action = CommandLineAction::Run;
    CommandLineProblem problem = CommandLineProblem::None; // for Invalid
    std::string argument;           // the first argument not understood, for Invalid
    std::vector<std::string> files; // for Measure, in the order given
};

// `arguments` excludes the program name. Help and version win over the
// window; the first argument the program and its toolkit do not know makes
// the whole line invalid. With the Posix syntax, "--measure" makes every
// later argument that is not an option a file to measure ("--" ends the
// options), and needs at least one.
CommandLineRequest ParseCommandLine(std::span<const std::string> arguments,
                                    CommandLineSyntax syntax,
                                    std::span<const ToolkitOption> toolkitOptions = {});

// The usage text, lines ended by '\n'.
std::string UsageText(CommandLineSyntax syntax);
// "Почеркон 1.0.0.0".
std::string VersionText();
// The line naming what was not understood, ended by '\n'.
std::string InvalidArgumentText(std::string_view argument);
// The line saying why the request is invalid, ended by '\n'.
std::string ProblemText(const CommandLineRequest &request);

// Exit status after a command line that was not understood (as getopt
// programs do).
inline constexpr int kUsageExitStatus = 2;
// Exit statuses of "--measure": every file measured; some file not.
inline constexpr int kMeasuredExitStatus = 0;
inline constexpr int kNotMeasuredExitStatus = 1;

} // namespace pocherkon
