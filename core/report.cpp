/*
 * Builds the report as a list of text lines from one selection, one clock reading and the locale's
 * date names. ComposeReport fixes the order: title, date line, a heading for each group rule with
 * its sentence if there is one, the sentences of the marks that are set, then the closing text.
 * FormatDateLine takes its names through PickName and checks the time separator itself, because
 * EncodeReport gives up the whole report over a single line it cannot encode.
 */
#include "report.h"

#include "config.h"
#include "cp1251.h"
#include "rules.h"

#include <algorithm>
#include <string_view>

namespace pocherkon {
namespace {

using namespace std::string_view_literals;

// Same order and length as the arrays in DateNames: PickName uses one index for both, and its
// shared N makes a table of another length fail to compile.
constexpr std::array kEnglishWeekdays{"Sunday"sv,   "Monday"sv, "Tuesday"sv, "Wednesday"sv,
                                      "Thursday"sv, "Friday"sv, "Saturday"sv};
constexpr std::array kEnglishMonths{"January"sv,   "February"sv, "March"sv,    "April"sv,
                                    "May"sv,       "June"sv,     "July"sv,     "August"sv,
                                    "September"sv, "October"sv,  "November"sv, "December"sv};

constexpr std::string_view kTitle = "Исследование почерка и росписи";
constexpr std::string_view kSentenceIndent = "   ";
constexpr std::size_t kSeparatorLength = 88;
constexpr std::string_view kFinished = "Исследование завершено";
constexpr std::size_t kFinishedIndent = 17;
constexpr std::string_view kInvite1 =
    " Если хотите, можете поделиться своими комментариями по поводу этого теста:";
constexpr std::string_view kInvite2 =
    "  насколько реалистичным он является, подошел ли он Вам. Вообще впечатления";
constexpr std::string_view kEmailPrefix = "  ";
constexpr std::string_view kEmailSuffix = ". Если впечатлений накопиться достаточное кол-во";
constexpr std::string_view kSitePrefix = "  они будут выложены на сайте ";
constexpr std::array kCaveats{
    "Примите во внимание следующие вещи:"sv,
    "1. Анализ основывается на статистических данных. Это значит, что в какой-то"sv,
    "   своей части он будет верным, а где-то  -  ошибется. Не принимайте выводы"sv,
    "   близко к сердцу"sv,
    "2. Тест верен по только для правшей. У левшей могут быть другие результаты."sv,
};

// A name set the report file could not hold would turn into question marks;
// the whole set falls back to English so screen and file agree.
template <std::size_t N>
std::string_view PickName(const std::array<std::string, N> &names,
                          const std::array<std::string_view, N> &english, std::size_t index) {
    // The check covers all the names, not just the one asked for, so the language cannot change
    // from one day to the next. An empty name, by contrast, is replaced alone. The view returned
    // may point into names, which must outlive it.
    const bool usable = std::all_of(names.begin(), names.end(),
                                    [](const std::string &n) { return IsCp1251Encodable(n); });
    if (!usable || names[index].empty())
        return english[index];
    return names[index];
}

// Keeps the last two decimal digits: 7 gives "07". The value must not be negative, or the
// characters would not be digits.
void AppendTwoDigits(std::string &out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

} // namespace

std::string FormatDateLine(const LocalDateTime &when, const DateNames &names) {
    // Clamping keeps a reading out of range from indexing past the name tables; the month is also
    // shifted from 1..12 to 0..11.
    const auto weekday = static_cast<std::size_t>(std::clamp(when.dayOfWeek, 0, 6));
    const auto month = static_cast<std::size_t>(std::clamp(when.month, 1, 12) - 1);
    std::string separator = ":";
    if (names.timeSeparator && IsCp1251Encodable(*names.timeSeparator))
        separator = *names.timeSeparator;

    std::string line;
    line.reserve(64);
    line += PickName(names.weekdays, kEnglishWeekdays, weekday);
    line += ", ";
    line += PickName(names.months, kEnglishMonths, month);
    line += ' ';
    line += std::to_string(when.day);
    line += ", ";
    // At most four digits, so that the two halves hold the whole year: 987 is written as "09" and
    // "87".
    const int year = std::clamp(when.year, 0, 9999);
    AppendTwoDigits(line, year / 100);
    AppendTwoDigits(line, year % 100);
    line += ",  в  ";
    const int hour = std::clamp(when.hour, 0, 23);
    // Twelve-hour clock: 0 and 12 both show as 12, 15 as 03. AM or PM below is chosen from the
    // unreduced hour, which tells midnight from noon.
    AppendTwoDigits(line, hour % 12 == 0 ? 12 : hour % 12);
    line += separator;
    AppendTwoDigits(line, std::clamp(when.minute, 0, 59));
    line += hour < 12 ? " AM" : " PM";
    return line;
}

ReportLines ComposeReport(const TSelection &selection, const LocalDateTime &when,
                          const DateNames &names) {
    ReportLines lines;
    lines.reserve(64);
    const auto indented = [](std::string_view text) {
        std::string s;
        s.reserve(kSentenceIndent.size() + text.size());
        s += kSentenceIndent;
        s += text;
        return s;
    };

    lines.emplace_back(kTitle);
    lines.push_back(FormatDateLine(when, names));
    lines.emplace_back();

    // Each rule names its selection field by member pointer, so a further rule needs no change
    // here. The heading is written even when the choice yields no sentence.
    for (const auto &rule : GroupRules()) {
        lines.emplace_back(rule.heading);
        if (const auto sentence = Sentence(rule, selection.*rule.field))
            lines.push_back(indented(*sentence));
    }
    // Written whether or not a mark is set, so with no marks this blank line runs on into the
    // three that follow.
    lines.emplace_back();

    for (const auto &mark : MarkRules())
        if (selection.*mark.field)
            lines.push_back(indented(mark.sentence));

    lines.insert(lines.end(), 3, std::string());
    const std::string separator(kSeparatorLength, '_');
    lines.push_back(separator);
    lines.push_back(std::string(kFinishedIndent, ' ').append(kFinished));
    lines.emplace_back(kInvite1);
    lines.emplace_back(kInvite2);
    lines.push_back(std::string(kEmailPrefix).append(ContactEmail).append(kEmailSuffix));
    lines.push_back(std::string(kSitePrefix).append(ContactSite));
    lines.emplace_back();
    // The range insert constructs a std::string from each view; the lines own their text.
    lines.insert(lines.end(), kCaveats.begin(), kCaveats.end());
    lines.push_back(separator);
    return lines;
}

} // namespace pocherkon
