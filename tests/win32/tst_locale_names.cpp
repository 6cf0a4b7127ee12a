// Date names and time separator as the system's locale data gives them.

#include "LocaleNames.h"

#include "report.h"

#include <gtest/gtest.h>

using namespace pocherkon;

// Sunday, Wednesday and March are spot checks on order: a weekday list that began on Monday would
// put Monday's name at index 0 and fail.
TEST(LocaleNames, StandAloneWeekdaysAndMonths) {
    struct Case {
        const wchar_t *locale;
        const char *sunday;
        const char *wednesday;
        const char *march;
        const char *separator;
    };
    const Case cases[] = {
        {L"ru-RU", "воскресенье", "среда", "март", ":"},
        {L"en-US", "Sunday", "Wednesday", "March", ":"},
        {L"de-DE", "Sonntag", "Mittwoch", "März", ":"},
    };
    for (const Case &c : cases) {
        const DateNames names = LocaleDateNames(c.locale);
        // Weekdays count from Sunday as 0, the numbering SYSTEMTIME uses, while months[0] is
        // January, so March is months[2].
        EXPECT_EQ(names.weekdays[0], c.sunday);
        EXPECT_EQ(names.weekdays[3], c.wednesday);
        EXPECT_EQ(names.months[2], c.march);
        EXPECT_EQ(names.timeSeparator, std::optional<std::string>(c.separator));
        // The checks above read three names per locale; these loops catch a gap among the others.
        for (const std::string &name : names.weekdays)
            EXPECT_FALSE(name.empty());
        for (const std::string &name : names.months)
            EXPECT_FALSE(name.empty());
    }
}

TEST(LocaleNames, UnknownLocaleGivesNothing) {
    const DateNames names = LocaleDateNames(L"xx-NOPE");
    for (const std::string &name : names.weekdays)
        EXPECT_TRUE(name.empty());
    // An absent separator is nullopt, which differs from a present but empty string.
    EXPECT_FALSE(names.timeSeparator.has_value());
    LocalDateTime when;
    // dayOfWeek counts from 0 and month from 1, so 3 and 3 mean Wednesday and March.
    when.dayOfWeek = 3;
    when.month = 3;
    // The report then falls back to its own names.
    EXPECT_EQ(FormatDateLine(when, names).substr(0, 16), "Wednesday, March");
}

// Names the report file cannot hold in Windows-1251 are not used at all.
TEST(LocaleNames, NamesOutsideWindows1251FallBack) {
    LocalDateTime when;
    when.dayOfWeek = 3;
    when.month = 3;
    // "Wednesday, March" is 16 characters long, so the cut leaves the day and year out of the
    // comparison.
    EXPECT_EQ(FormatDateLine(when, LocaleDateNames(L"el-GR")).substr(0, 16), "Wednesday, March");
    // The Russian names fit Windows-1251 and must come through, which shows that the fallback
    // depends on the characters and not on the language being foreign.
    const std::string russian = FormatDateLine(when, LocaleDateNames(L"ru-RU"));
    EXPECT_TRUE(russian.starts_with("среда, март 1, ")) << russian;
}

TEST(LocaleNames, LocalTime) {
    SYSTEMTIME time{};
    time.wYear = 2008;
    time.wMonth = 3;
    // 9 March 2008 was a Sunday, so the fields agree with each other.
    time.wDayOfWeek = 0;
    time.wDay = 9;
    time.wHour = 23;
    time.wMinute = 59;
    const LocalDateTime local = ToLocalDateTime(time);
    EXPECT_EQ(local.year, 2008);
    // The month stays 1-based and the weekday 0-based; neither is shifted in the conversion.
    EXPECT_EQ(local.month, 3);
    EXPECT_EQ(local.day, 9);
    EXPECT_EQ(local.dayOfWeek, 0);
    EXPECT_EQ(local.hour, 23);
    EXPECT_EQ(local.minute, 59);
}
