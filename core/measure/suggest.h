#pragma once

// The answers a measurement points to, group by group.

#include "measure.h"

#include <vector>

namespace pocherkon::measure::detail {

// shapes: how many lines were read as straight, wavy and arched.
std::vector<Suggestion> Suggest(const Measurement &m, const int (&shapes)[3], int shaped);

} // namespace pocherkon::measure::detail
