#pragma once

#include <optional>
#include <span>
#include <string>

namespace pocherkon {

// Answers /?, --version and arguments nobody knows in a message box (a GUI
// program has no console to print to): the exit status, or nothing when the
// program is to start. `arguments` excludes the program name.
std::optional<int> AnswerCommandLine(std::span<const std::wstring> arguments);

} // namespace pocherkon
