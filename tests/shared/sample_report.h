#pragma once

// The report the window tests show: a selection composed on a fixed day
// (Wednesday 5 March 2008, 14:07) with fixed Russian date names, so that
// every test sees the same lines whatever the machine's clock and locale.

#include "report.h"
#include "selection.h"

namespace pocherkon::test {

inline ReportLines SampleReport(const TSelection &selection) {
    LocalDateTime when;
    when.year = 2008;
    when.month = 3;
    when.day = 5;
    when.dayOfWeek = 3;
    when.hour = 14;
    when.minute = 7;
    DateNames names;
    names.weekdays[3] = "среда";
    names.months[2] = "Март";
    // Built in place: assigning the literal trips a false -Wrestrict in
    // GCC 12 at -O3.
    names.timeSeparator.emplace(1, ':');
    return ComposeReport(selection, when, names);
}

// The start state with the given marks ticked.
inline TSelection WithMarks(bool b1, bool b2, bool b3, bool b4) {
    TSelection selection = DefaultSelection();
    selection.B1 = b1;
    selection.B2 = b2;
    selection.B3 = b3;
    selection.B4 = b4;
    return selection;
}

} // namespace pocherkon::test
