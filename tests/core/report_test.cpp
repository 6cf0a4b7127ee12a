#include "config.h"
#include "model.h"
#include "report.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace pocherkon {
namespace {

using test::ExpectedGroups;
using test::ExpectedMarks;
using test::RussianNames;

// 14:07 on Wednesday, 5 March 2008.
constexpr LocalDateTime kWhen{2008, 3, 5, 3, 14, 7};

// The whole report of the start state for kWhen and Russian names.
std::vector<std::string> DefaultReport() {
    const std::string separator(88, '_');
    return {
        "Исследование почерка и росписи",
        "среда, март 5, 2008,  в  02:07 PM",
        "",
        "Наклон говорит ...",
        "   о том, что у Вас превосходный почерк",
        "По связям между буквами можно заметить ...",
        "   Вы уравновешенны и умеете согласовывать идеалы с реальностью",
        "Штрихи выдают Вас с головой:",
        "   к Вашим штрихам это не относится :)",
        "Открытия продолжаются: исследуем прописные буквы... По ним можно сказать, что:",
        "   у Вас неплохой почерк",
        "Гласные представляют Вас...",
        "   добродушным, миролюбивым человеком, которому присуща внутренняя деликатность, на "
        "которого можно положиться. Вам свойственны глубокие привязанности",
        "Дуги и углы многое могут рассказать о человеке. Как-то:",
        "   Вы стремитесь смягчать противоречия и идти на компромиссы",
        "Ваша роспись может сказать о Вас все или ничего. Смотрим ...",
        "   и ничего не видим. Никаких отклонений",
        "А теперь приступим к исследованию нажима. У каждого человека нажим может быть весьма "
        "своеобразным. Ваш же говорит о...",
        "   каллиграфичности. Что тут еще можно добавить?..",
        "Они бывают длинными, волнистыми и параболическими. Без переносов и центробежными. "
        "Строки... Ваши строки рассказали...",
        "   о Вас приятные вещи: Вы уравновешенны, сдержанны(надеюсь не во всех ситуациях) и "
        "последовательны",
        "Петли букв у, р, д рисуют Вас:",
        "   нормальным человеком",
        "Если обратить пристальное внимание на написание букв М, П, Н, Ш, Т, то становиться вполне "
        "очевидной",
        "   следующая вещь: у Вас прям таки каллиграфическое написание этих букв",
        "Росчерк в подписи позволяет окружающим почувствовать в Вас...",
        "   обладателя высокой культуры и вкуса",
        "Конфигурация слов в предложении неопытному человеку ничего не скажет, только истинный "
        "графолог сделает следующий вывод:",
        "   У Вас превосходные каллиграфически ряды слов",
        "",
        "",
        "",
        "",
        separator,
        "                 Исследование завершено",
        " Если хотите, можете поделиться своими комментариями по поводу этого теста:",
        "  насколько реалистичным он является, подошел ли он Вам. Вообще впечатления",
        "  " + std::string(ContactEmail) + ". Если впечатлений накопиться достаточное кол-во",
        "  они будут выложены на сайте " + std::string(ContactSite),
        "",
        "Примите во внимание следующие вещи:",
        "1. Анализ основывается на статистических данных. Это значит, что в какой-то",
        "   своей части он будет верным, а где-то  -  ошибется. Не принимайте выводы",
        "   близко к сердцу",
        "2. Тест верен по только для правшей. У левшей могут быть другие результаты.",
        separator,
    };
}

// Line numbers (0-based) within DefaultReport().
constexpr std::size_t kFirstHeading = 3;
constexpr std::size_t kFirstMarkLine = 30;

std::size_t HeadingLine(std::size_t section) { return kFirstHeading + 2 * section; }

// Compares line by line so that a failure names the line.
void ExpectLines(const std::vector<std::string> &actual, const std::vector<std::string> &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

TEST(ComposeReport, StartStateGivesTheWholeReport) {
    const auto lines = ComposeReport(DefaultSelection(), kWhen, RussianNames());
    ExpectLines(lines, DefaultReport());
    ASSERT_EQ(lines.size(), 46u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 6);
    EXPECT_EQ(lines[lines.size() - 13], std::string(88, '_'));
    EXPECT_EQ(lines.back(), std::string(88, '_'));
    EXPECT_EQ(ComposeReport(DefaultSelection(), kWhen, RussianNames()), lines);
}

TEST(ComposeReport, TickedMarksFollowTheSectionsInOrder) {
    std::vector<std::string> all = DefaultReport();
    TSelection everything = DefaultSelection();
    for (std::size_t i = 0; i < ExpectedMarks().size(); ++i) {
        const auto &mark = ExpectedMarks()[i];
        everything.*mark.field = true;
        all.insert(all.begin() + static_cast<std::ptrdiff_t>(kFirstMarkLine + i),
                   "   " + std::string(mark.sentence));

        SCOPED_TRACE(std::string(mark.sentence));
        TSelection one = DefaultSelection();
        one.*mark.field = true;
        std::vector<std::string> expected = DefaultReport();
        expected.insert(expected.begin() + kFirstMarkLine, "   " + std::string(mark.sentence));
        ExpectLines(ComposeReport(one, kWhen, RussianNames()), expected);
    }
    const auto lines = ComposeReport(everything, kWhen, RussianNames());
    ExpectLines(lines, all);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 6);
    EXPECT_EQ(lines[lines.size() - 13], std::string(88, '_'));
}

TEST(ComposeReport, EveryOptionWritesItsSentenceUnderItsHeading) {
    ASSERT_EQ(ExpectedGroups().size(), 13u);
    for (std::size_t section = 0; section < ExpectedGroups().size(); ++section) {
        const auto &group = ExpectedGroups()[section];
        for (std::size_t option = 0; option < group.sentences.size(); ++option) {
            SCOPED_TRACE(std::string(group.heading) + " / option " + std::to_string(option));
            TSelection selection = DefaultSelection();
            selection.*group.field = static_cast<std::int32_t>(option);
            std::vector<std::string> expected = DefaultReport();
            ASSERT_EQ(expected[HeadingLine(section)], group.heading);
            expected[HeadingLine(section) + 1] = "   " + std::string(group.sentences[option]);
            ExpectLines(ComposeReport(selection, kWhen, RussianNames()), expected);
        }
    }
}

TEST(ComposeReport, IndexOutsideTheOptionsLeavesTheHeadingAlone) {
    for (std::size_t section = 0; section < ExpectedGroups().size(); ++section) {
        const auto &group = ExpectedGroups()[section];
        const auto n = static_cast<std::int32_t>(group.sentences.size());
        for (const std::int32_t index : {-1, INT_MIN, n, INT_MAX}) {
            SCOPED_TRACE(std::string(group.heading) + " / index " + std::to_string(index));
            TSelection selection = DefaultSelection();
            selection.*group.field = index;
            std::vector<std::string> expected = DefaultReport();
            expected.erase(expected.begin() +
                           static_cast<std::ptrdiff_t>(HeadingLine(section) + 1));
            ExpectLines(ComposeReport(selection, kWhen, RussianNames()), expected);
        }
    }

    // Every group empty and every mark ticked: headings back to back, then the marks.
    TSelection selection = DefaultSelection();
    std::vector<std::string> expected = DefaultReport();
    for (std::size_t section = ExpectedGroups().size(); section-- > 0;) {
        selection.*ExpectedGroups()[section].field = -1;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(HeadingLine(section) + 1));
    }
    for (std::size_t i = 0; i < ExpectedMarks().size(); ++i) {
        selection.*ExpectedMarks()[i].field = true;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(kFirstMarkLine - 13 + i),
                        "   " + std::string(ExpectedMarks()[i].sentence));
    }
    ExpectLines(ComposeReport(selection, kWhen, RussianNames()), expected);
}

DateNames WithSeparator(std::optional<std::string> separator) {
    DateNames names = RussianNames();
    names.timeSeparator = std::move(separator);
    return names;
}

template <typename Change> DateNames Russian(Change change) {
    DateNames names = RussianNames();
    change(names);
    return names;
}

TEST(FormatDateLine, Cases) {
    struct Case {
        const char *what;
        LocalDateTime when;
        DateNames names;
        std::string expected;
    };
    const Case cases[] = {
        {"afternoon", kWhen, RussianNames(), "среда, март 5, 2008,  в  02:07 PM"},
        {"midnight", {2008, 3, 5, 3, 0, 0}, RussianNames(), "среда, март 5, 2008,  в  12:00 AM"},
        {"noon", {2008, 3, 5, 3, 12, 0}, RussianNames(), "среда, март 5, 2008,  в  12:00 PM"},
        {"last minute",
         {2008, 3, 5, 3, 23, 59},
         RussianNames(),
         "среда, март 5, 2008,  в  11:59 PM"},
        {"morning", {2008, 3, 5, 3, 9, 5}, RussianNames(), "среда, март 5, 2008,  в  09:05 AM"},
        {"before noon",
         {2008, 3, 5, 3, 11, 59},
         RussianNames(),
         "среда, март 5, 2008,  в  11:59 AM"},
        {"after noon", {2008, 3, 5, 3, 13, 0}, RussianNames(), "среда, март 5, 2008,  в  01:00 PM"},
        {"last day of year",
         {1999, 12, 31, 5, 1, 10},
         RussianNames(),
         "пятница, декабрь 31, 1999,  в  01:10 AM"},
        {"first day",
         {2026, 1, 1, 4, 8, 0},
         RussianNames(),
         "четверг, январь 1, 2026,  в  08:00 AM"},
        {"three-digit year",
         {999, 3, 5, 3, 9, 5},
         RussianNames(),
         "среда, март 5, 0999,  в  09:05 AM"},
        {"empty separator",
         {2008, 3, 5, 3, 9, 5},
         WithSeparator(""),
         "среда, март 5, 2008,  в  0905 AM"},
        {"no separator",
         {2008, 3, 5, 3, 9, 5},
         WithSeparator(std::nullopt),
         "среда, март 5, 2008,  в  09:05 AM"},
        {"other separator",
         {2008, 3, 5, 3, 9, 5},
         WithSeparator("."),
         "среда, март 5, 2008,  в  09.05 AM"},
        {"case kept", kWhen, Russian([](DateNames &n) {
             n.weekdays[3] = "СРЕДА";
             n.months[2] = "Март";
         }),
         "СРЕДА, Март 5, 2008,  в  02:07 PM"},
        {"no names at all", kWhen, DateNames{}, "Wednesday, March 5, 2008,  в  02:07 PM"},
        {"weekday missing", kWhen, Russian([](DateNames &n) { n.weekdays[3].clear(); }),
         "Wednesday, март 5, 2008,  в  02:07 PM"},
        {"month missing", kWhen, Russian([](DateNames &n) { n.months[2].clear(); }),
         "среда, March 5, 2008,  в  02:07 PM"},
        {"weekdays the code page cannot hold", kWhen, Russian([](DateNames &n) {
             n.weekdays = {"Κυριακή", "Δευτέρα",   "Τρίτη",  "Τετάρτη",
                           "Πέμπτη",  "Παρασκευή", "Σάββατο"};
         }),
         "Wednesday, март 5, 2008,  в  02:07 PM"},
        {"months the code page cannot hold", kWhen, Russian([](DateNames &n) {
             n.months = {"一月", "二月", "三月", "四月", "五月",   "六月",
                         "七月", "八月", "九月", "十月", "十一月", "十二月"};
         }),
         "среда, March 5, 2008,  в  02:07 PM"},
        {"one weekday of the set unencodable", kWhen,
         Russian([](DateNames &n) { n.weekdays[0] = "воскресенье 😀"; }),
         "Wednesday, март 5, 2008,  в  02:07 PM"},
        {"one month of the set not UTF-8", kWhen,
         Russian([](DateNames &n) { n.months[11] = "\xC4\xE5\xEA"; }),
         "среда, March 5, 2008,  в  02:07 PM"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatDateLine(c.when, c.names), c.expected) << c.what;
        EXPECT_EQ(ComposeReport(DefaultSelection(), c.when, c.names)[1], c.expected) << c.what;
    }
}

TEST(FormatDateLine, EnglishNamesStandInForEveryDayAndMonth) {
    const char *const weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
    const char *const months[] = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    for (int d = 0; d < 7; ++d) {
        const LocalDateTime when{2008, d + 1, 9, d, 10, 30};
        EXPECT_EQ(FormatDateLine(when, DateNames{}),
                  std::string(weekdays[d]) + ", " + months[d] + " 9, 2008,  в  10:30 AM");
    }
    for (int m = 1; m <= 12; ++m) {
        const LocalDateTime when{2008, m, 20, 0, 10, 30};
        EXPECT_EQ(FormatDateLine(when, DateNames{}),
                  std::string("Sunday, ") + months[m - 1] + " 20, 2008,  в  10:30 AM");
        EXPECT_EQ(FormatDateLine(when, RussianNames()),
                  "воскресенье, " + RussianNames().months[static_cast<std::size_t>(m - 1)] +
                      " 20, 2008,  в  10:30 AM");
    }
}

} // namespace
} // namespace pocherkon
