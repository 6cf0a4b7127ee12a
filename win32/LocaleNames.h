#pragma once

#include "report.h"

#include <windows.h>

namespace pocherkon {

// The locale's full weekday names (Sunday first), nominative month names and
// time separator, as the report's date line wants them. A name the locale
// does not give stays empty; the separator is missing when it cannot be
// read. The user's locale unless another is named.
DateNames LocaleDateNames(const wchar_t *locale = LOCALE_NAME_USER_DEFAULT);

LocalDateTime ToLocalDateTime(const SYSTEMTIME &when);

} // namespace pocherkon
