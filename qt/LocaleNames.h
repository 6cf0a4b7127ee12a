#pragma once

#include "report.h"

#include <QString>

#include <optional>
#include <string>

class QDateTime;
class QLocale;

namespace pocherkon {

// The locale's stand-alone full weekday names (Sunday first) and month
// names and its time separator, as the report's date line wants them.
DateNames LocaleDateNames(const QLocale &locale);

// The separator between the hour and minute fields of a time format such
// as "HH:mm": its first character, an empty string when the fields touch,
// nothing when the format has no hour followed by minutes.
std::optional<std::string> TimeSeparatorOf(const QString &timeFormat);

LocalDateTime ToLocalDateTime(const QDateTime &when);

} // namespace pocherkon
