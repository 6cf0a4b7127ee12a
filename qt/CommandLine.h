#pragma once

#include <optional>

namespace pocherkon {

// Answers --help, --version, --measure and arguments nobody knows on the
// terminal, before anything connects to a display: the exit status, or
// nothing when the program is to start. Qt's own options are left for
// QApplication.
std::optional<int> AnswerCommandLine(int argc, char *argv[]);

} // namespace pocherkon
