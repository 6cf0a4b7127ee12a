#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pocherkon {

// What the command line asks of the program: the window, or only an answer.
enum class CommandLineAction { Run, Help, Version, Invalid };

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
    std::string argument; // the first argument not understood, for Invalid
};

// `arguments` excludes the program name. Help and version win over the
// window; the first argument the program and its toolkit do not know makes
// the whole line invalid.
CommandLineRequest ParseCommandLine(std::span<const std::string> arguments,
                                    CommandLineSyntax syntax,
                                    std::span<const ToolkitOption> toolkitOptions = {});

// The usage text, lines ended by '\n'.
std::string UsageText(CommandLineSyntax syntax);
// "Почеркон 1.0.0.0".
std::string VersionText();
// The line naming what was not understood, ended by '\n'.
std::string InvalidArgumentText(std::string_view argument);

// Exit status after a command line that was not understood (as getopt
// programs do).
inline constexpr int kUsageExitStatus = 2;

} // namespace pocherkon
