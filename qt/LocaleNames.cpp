/*
 * Takes from a locale and a clock reading what the report's date line needs. Names and dates both
 * count weekdays from Sunday = 0, so a date's dayOfWeek matches its place in the weekday names.
 */
#include "LocaleNames.h"

#include "Text.h"

#include <QDateTime>
#include <QLocale>

namespace pocherkon {

DateNames LocaleDateNames(const QLocale &locale) {
    DateNames names;
    // Stand-alone (nominative) forms for the date line, like the months.
    // Qt counts weekdays from Monday = 1 to Sunday = 7.
    for (int day = 0; day < 7; ++day)
        names.weekdays[static_cast<std::size_t>(day)] =
            ToUtf8(locale.standaloneDayName(day == 0 ? 7 : day, QLocale::LongFormat));
    for (int month = 1; month <= 12; ++month)
        names.months[static_cast<std::size_t>(month - 1)] =
            ToUtf8(locale.standaloneMonthName(month, QLocale::LongFormat));
    names.timeSeparator = TimeSeparatorOf(locale.timeFormat(QLocale::ShortFormat));
    return names;
}

std::optional<std::string> TimeSeparatorOf(const QString &timeFormat) {
    // Index of the latest hour letter, or -1 while no hour field is waiting for its minutes.
    qsizetype hour = -1;
    for (qsizetype i = 0; i < timeFormat.size(); ++i) {
        const QChar c = timeFormat[i];
        if (c == u'\'') { // quoted literal text
            const qsizetype close = timeFormat.indexOf(u'\'', i + 1);
            if (close < 0)
                break;
            // Jumps past the literal, so a quoted letter is not taken for a field.
            i = close;
        } else if (c == u'h' || c == u'H') {
            hour = i;
        } else if (c == u'm' && hour >= 0) {
            qsizetype start = hour + 1;
            QString between = timeFormat.mid(start, i - start);
            // Quoted text counts as separator, without its quotes: in "HH'h'mm" the hour ends at
            // 1, the minutes start at 5, and 'h' between them gives "h".
            between.remove(u'\'');
            if (between.isEmpty())
                return std::string();
            return ToUtf8(between.left(1));
        } else if (c.isLetter()) {
            // Another field in between, or minutes before the hour, as in "mm:HH", breaks the
            // pair.
            hour = -1;
        }
    }
    return std::nullopt;
}

LocalDateTime ToLocalDateTime(const QDateTime &when) {
    const QDate date = when.date();
    const QTime time = when.time();
    LocalDateTime local;
    local.year = date.year();
    local.month = date.month();
    local.day = date.day();
    // 7 % 7 gives 0 for Sunday; Monday to Saturday keep 1 to 6.
    local.dayOfWeek = date.dayOfWeek() % 7; // Qt: Sunday = 7
    local.hour = time.hour();
    local.minute = time.minute();
    return local;
}

} // namespace pocherkon
