#pragma once

#include <span>
#include <string>

namespace pocherkon {

// "--measure FILE...": measures each file on the terminal, with no window
// and no display, and writes one line of JSON for it on standard output
// (and its failure, if any, on standard error). The exit status: every
// file measured, or not.
int MeasureFiles(int argc, char *argv[], std::span<const std::string> files);

} // namespace pocherkon
