#pragma once

// Printed rules of the paper: found, taken out of the ink, and read for the
// scale they show.

#include "raster.h"

#include <vector>

namespace pocherkon::measure::detail {

// Parallel straight lines across the picture: rows (horizontal rules) or
// columns (vertical ones, a margin).
struct RuleFamily {
    bool vertical = false;
    // Offset across per pixel along: dy/dx for rows, dx/dy for columns.
    double slope = 0;
    std::vector<double> offsets;   // where each crosses x = 0 (rows) or y = 0
    std::vector<double> thickness; // across, in pixels
    std::vector<double> grey;      // the rule's own, at its darkest
    double pitchPx = 0;            // perpendicular distance of neighbours; 0 if not steady
};

// Among the faint marks (ink and anything lighter); the raster gives the
// rules' grey.
RuleFamily FindRules(const Bits &faint, const Raster &raster, bool vertical);

// Clears the rules' pixels from the ink, keeping the ink that crosses or
// follows them: runs across a rule longer than the rule is thick, or darker
// than the rule's own grey.
void RemoveRules(Bits &ink, const Raster &raster, const RuleFamily &rules);

// What the rules say of the scale.
Scale PaperScale(const RuleFamily &rows, const RuleFamily &columns);

} // namespace pocherkon::measure::detail
