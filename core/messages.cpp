/*
 * Supplies the captions and lines of the information boxes as views over text that stays in
 * memory. The fixed boxes point at constant arrays of literals, while the about box joins its
 * lines from configured values on the first call and reuses them afterwards. The functions do not
 * depend on each other, so they can be called in any order.
 */
#include "messages.h"

#include "config.h"

#include <array>
#include <string>

namespace pocherkon {
namespace {

using namespace std::string_view_literals;

// Line breaks are part of the data: one sentence runs on from element to element, and joining them
// with no separator would fuse the words at the seam.
constexpr std::array kStep1{"Возьмите четверть странички из тетрадки или(что лучше)"sv,
                            "кусочек нелинованного чистого листка"sv};
constexpr std::array kStep2{"Проверьте ручку. Ручка должна средне писать и не мазать, при нажиме"sv,
                            "на ручку должны получаться более толстые следы на бумаге"sv};
constexpr std::array kStep3{"Поставьте на листке свою роспись"sv};
constexpr std::array kStep4{
    "Напишите текст на свою внутреннюю тему - абзац из 5 строк или (что много хуже)"sv,
    "перепешите несколько строк из справки Windows. Идеальный вариант текста для"sv,
    "анализа - записи в дневнике, ежедневнике"sv};
constexpr std::array kStep5{"Теперь непосредственно по анализу"sv};
constexpr std::array kStep55{"КРУПНЫЙ/мелкий - величина высоты более/менее 3mm"sv,
                             "размашистый или широкий/сжатый - ширина более/менее 3mm"sv};
constexpr std::array kStep6{
    "Открытый гласный - вверху или внизу, где должна быть черточка, она отсутствует"sv,
    "Пример: написание \"а\",\"о\" как \"и\" - открытый сверху вариант"sv};
constexpr std::array kStep7{
    "Закрытый гласный - написанный полностью по всем правилам пунктуации"sv};
constexpr std::array kStep8{
    "Сплошные связи - написание слова, при которым все буквы в нем связаны друг с другом черточками"sv,
    "ПЕРЕРЫВЫ - раздельное написание(без черточки) букв в слове"sv};
constexpr std::array kStep9{
    "\"НОРМАЛЬНОЕ\" - соответствующее правилам каллиграфии. При обилии каллиграфических паттернов написания можно сделать"sv,
    " вывод о недостатке инициативы и некотором приспособленчестве чела"sv};
// The leading spaces, none, two and six, step the lines to the right; trimming them would flatten
// the effect.
constexpr std::array kGo{"GO !!!"sv, "  GO !!!"sv, "      GO !!!"sv};

// Entries follow the order of showing, and a caption's number is no index: "ШАГ 5,5" takes index
// 5, so "ШАГ 4" is at index 3 but "ШАГ 6" at index 6. Spans let steps differ in line count, and
// they need the arrays above to keep static storage.
const std::array kWalkthrough{
    MessageText{"ШАГ 1", kStep1}, MessageText{"ШАГ 2", kStep2},    MessageText{"ШАГ 3", kStep3},
    MessageText{"ШАГ 4", kStep4}, MessageText{"ШАГ 5", kStep5},    MessageText{"ШАГ 5,5", kStep55},
    MessageText{"ШАГ 6", kStep6}, MessageText{"ШАГ 7", kStep7},    MessageText{"ШАГ 8", kStep8},
    MessageText{"ШАГ 9", kStep9}, MessageText{"ПОЕХАЛИ !!!", kGo},
};

constexpr std::array kNeeded{"Для успешного исследования понадобиться:"sv,
                             "   1. Отрывок обычного письма"sv, "   2. Роспись"sv};
constexpr std::array kSource{
    "В качестве источника взята книга выдающегося русского графолога Вельтрусова \"Подчерк и личность\""sv};

} // namespace

std::span<const MessageText> WalkthroughSteps() { return kWalkthrough; }

MessageText NeededMessage() { return {"ИНГРИДИЕНТЫ УСПЕШНОГО ИССЛЕДОВАНИЯ", kNeeded}; }

MessageText SourceMessage() { return {"Источник вдохновения", kSource}; }

MessageText AboutMessage() {
    // Built once from the configured details, then held like the fixed texts.
    static const std::array<std::string, 6> text{
        std::string(ApplicationTitle) + " " + std::string(Version),
        std::string(Description),
        "",
        "Автор: " + std::string(AuthorName),
        "E-mail: " + std::string(ContactEmail),
        "Сайт: " + std::string(ContactSite),
    };
    // These views point into the strings of text, so text must be initialised first and never
    // altered. Both arrays are static because the returned span would otherwise dangle once the
    // function ends.
    static const std::array<std::string_view, 6> lines{text[0], text[1], text[2],
                                                       text[3], text[4], text[5]};
    return {"О программе", lines};
}

} // namespace pocherkon
