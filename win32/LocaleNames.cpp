/*
 * Reads weekday names, month names and the time separator from a Windows locale as UTF-8, and
 * converts a SYSTEMTIME to the report's own date type.
 */
#include "LocaleNames.h"

#include "Text.h"

#include <optional>
#include <string>

namespace pocherkon {
namespace {

std::optional<std::string> LocaleText(const wchar_t *locale, LCTYPE type) {
    wchar_t buffer[128] = {};
    const int length = GetLocaleInfoEx(locale, type, buffer, static_cast<int>(std::size(buffer)));
    // Zero means failure, including a text too long for the buffer. Otherwise the length counts
    // the terminating null, which is dropped below.
    if (length <= 0)
        return std::nullopt;
    return ToUtf8(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)));
}

} // namespace

// Weekdays shift by one place: Monday, day 0, goes to index 1, and Sunday, day 6, to (6 + 1) % 7 =
// 0.
DateNames LocaleDateNames(const wchar_t *locale) {
    DateNames names;
    // LOCALE_SDAYNAME1 is Monday; the report counts from Sunday. These are
    // the stand-alone (nominative) forms of weekdays and months.
    for (int day = 0; day < 7; ++day)
        names.weekdays[static_cast<std::size_t>((day + 1) % 7)] =
            LocaleText(locale, static_cast<LCTYPE>(LOCALE_SDAYNAME1 + day)).value_or("");
    for (int month = 0; month < 12; ++month)
        names.months[static_cast<std::size_t>(month)] =
            LocaleText(locale, static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month)).value_or("");
    // Kept optional, unlike the names, so that an unreadable separator differs from an empty one.
    names.timeSeparator = LocaleText(locale, LOCALE_STIME);
    return names;
}

LocalDateTime ToLocalDateTime(const SYSTEMTIME &when) {
    LocalDateTime local;
    local.year = when.wYear;
    local.month = when.wMonth;
    local.day = when.wDay;
    local.dayOfWeek = when.wDayOfWeek; // 0 = Sunday, as the report counts
    local.hour = when.wHour;
    local.minute = when.wMinute;
    return local;
}

} // namespace pocherkon
