#pragma once

#include "selection.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace pocherkon {

// One reading of the local clock.
struct LocalDateTime {
    int year = 2000;
    int month = 1;     // 1..12
    int day = 1;       // 1..31
    int dayOfWeek = 0; // 0 = Sunday .. 6 = Saturday
    int hour = 0;      // 0..23
    int minute = 0;    // 0..59
};

// The user's locale date names, UTF-8. An empty name stands for one the
// locale does not give; a missing separator for one it cannot supply.
struct DateNames {
    std::array<std::string, 7> weekdays; // Sunday first
    std::array<std::string, 12> months;  // stand-alone (nominative) forms
    std::optional<std::string> timeSeparator;
};

using ReportLines = std::vector<std::string>;

// The date line, "dddd, mmmm d, yyyy,  в  hh:mm AM/PM".
std::string FormatDateLine(const LocalDateTime &when, const DateNames &names);

// The complete report for a snapshot, one string per line, no terminators.
ReportLines ComposeReport(const TSelection &selection, const LocalDateTime &when,
                          const DateNames &names);

} // namespace pocherkon
