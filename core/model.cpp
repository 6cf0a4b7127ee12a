/*
 * Describes the questionnaire as two tables, one of single-choice groups and one of yes/no marks,
 * each row tied to the TSelection field that stores its answer. Lookups by name return rows of
 * these tables, and Reset walks both to write the starting answers through the member pointers. A
 * new row is therefore picked up by lookup and reset without further code here.
 */
#include "model.h"

#include <array>

namespace pocherkon {
namespace {

using namespace std::string_view_literals;

// An option is known by its position, counted from zero, so the order of these lists matters:
// inserting or removing one shifts the meaning of later indices, including the defaults in
// kGroups. Mind the commas too, as adjacent literals with the same suffix merge into one option
// without an error.
constexpr std::array kRG1{"Жирный"sv,
                          "Нормальный"sv,
                          "Неровный импульсивный"sv,
                          "Густой жирный"sv,
                          "Тонкий, переходящий в толстый"sv,
                          "Слабый неровный"sv};
constexpr std::array kRG2{"Прямые"sv, "Волнистые"sv, "Параболические"sv, "Без переносов"sv,
                          "Центробежные"sv};
constexpr std::array kRG3{"45 градусов"sv, "90 градусов"sv, "125 градусов"sv, "Разнотипный"sv,
                          "Резкий разнотипный"sv};
constexpr std::array kRG4{"Экономичные связи(нестандартные, чтобы не отрывать перо от бумаги)"sv,
                          "Сплошные связи(нет перерывов)"sv, "Равное число перерывов и связей"sv,
                          "Нет связей"sv, "Имматериальные(сделанные пером уже в воздухе)"sv};
constexpr std::array kRG5{
    "Конечные штрихи"sv,        "Загиб вниз влево"sv, "Загиб вверх над слово"sv,  "Отсутствуют"sv,
    "Штрихи до начала слова"sv, "Длинные до слов"sv,  "Завертывающиеся в себе"sv, "Нормальные"sv};
constexpr std::array kRG6{
    "Крупная размашистая"sv, "Крупная"sv, "Нормальная"sv, "Мелкая"sv, "Сжатая"sv,
    "Беглая размашистая"sv,  "Неровная"sv};
constexpr std::array kRG7{"Отсутствуют"sv, "Угловатость"sv,
                          "Аркадичность(\"т\" как \"ш\",\"п\" как \"и\")"sv};
constexpr std::array kRG8{"Открыты сверху"sv, "Открытые снизу"sv, "Закрытые"sv};
constexpr std::array kRG9{"Нормальные(6mm)"sv, "Большие"sv, "Очень большие"sv,
                          "Тоже + украшательства"sv};
constexpr std::array kRG11{"Длинные"sv, "Нормальные"sv, "Слабые"sv};
constexpr std::array kRG12{"Сжатое приплюснутуо"sv, "Широкие вздутые"sv, "То же и сильный нажим"sv,
                           "Нормальное"sv, "Стилизованное"sv};
constexpr std::array kRG13{"Нормальная"sv, "Увеличение высоты букв к концу слова/предложения"sv,
                           "Уменьшение высоты букв к концу(клинообрзное окончание)"sv,
                           "Украшения слов(дуги, завитки, петли)"sv,
                           "Обилие крючкообразных написаний"sv};
constexpr std::array kRG14{"Отсутствует"sv,
                           "Прямой"sv,
                           "Падающий, волнистый"sv,
                           "Зигзагообразный"sv,
                           "Подчеркивающий подпись"sv,
                           "Центробежный"sv};

// The number before each member pointer is the default option's index and must stay below that
// list's length. RG5 has eight options and default 7, the last one, "Нормальные", so dropping any
// option there means changing the default. Names skip RG10, which puts RG11 at index 9: find a
// group by name, not by its number.
const std::array kGroups{
    GroupModel{"RG1", "Нажим - сила давления на перо", kRG1, 1, &TSelection::RG1},
    GroupModel{"RG2", "Строки", kRG2, 0, &TSelection::RG2},
    GroupModel{"RG3", "Наклон от горизонтали", kRG3, 0, &TSelection::RG3},
    GroupModel{"RG4", "Связи (соединения меду буквами)", kRG4, 2, &TSelection::RG4},
    GroupModel{"RG5", "Штрихи", kRG5, 7, &TSelection::RG5},
    GroupModel{"RG6", "Подпись", kRG6, 2, &TSelection::RG6},
    GroupModel{"RG7", "Углы и дуги в почерке", kRG7, 0, &TSelection::RG7},
    GroupModel{"RG8", "Гласные", kRG8, 0, &TSelection::RG8},
    GroupModel{"RG9", "Прописные", kRG9, 0, &TSelection::RG9},
    GroupModel{"RG11", "Петли букв у, р, д", kRG11, 1, &TSelection::RG11},
    GroupModel{"RG12", "Написание М, П, Н, Ш, Т", kRG12, 3, &TSelection::RG12},
    GroupModel{"RG13", "Конфигурация слов", kRG13, 0, &TSelection::RG13},
    GroupModel{"RG14", "Вид росчерка в подписи", kRG14, 0, &TSelection::RG14},
};

const std::array kMarks{
    MarkModel{"B1", "Неравномерное написание(как бы мазками)", &TSelection::B1},
    MarkModel{"B2", "Крупное написание плюс дрожание волосяных штрихов", &TSelection::B2},
    MarkModel{"B3", "Характерная стилизованность, фигурность и печатность", &TSelection::B3},
    MarkModel{"B4", "Подпись заканчивается точкой", &TSelection::B4},
};

} // namespace

std::span<const GroupModel> Groups() { return kGroups; }
std::span<const MarkModel> Marks() { return kMarks; }

// Matches the exact name; "RG10", for one, gives null, so the result must be checked before use.
// The row belongs to the table and must not be freed.
const GroupModel *FindGroup(std::string_view name) {
    // The loop variable has to be a reference: its address is returned, and the address of a copy
    // would dangle.
    for (const auto &g : kGroups)
        if (g.name == name)
            return &g;
    return nullptr;
}

const MarkModel *FindMark(std::string_view name) {
    for (const auto &m : kMarks)
        if (m.name == name)
            return &m;
    return nullptr;
}

// Goes through Reset so that a new selection and a cleared one get their starting answers from the
// same tables.
TSelection DefaultSelection() {
    TSelection s;
    Reset(s);
    return s;
}

// Writes just the fields the two tables point to, so a field added to TSelection needs a row in
// one of them to be reset here.
void Reset(TSelection &selection) {
    // Member access binds tighter than .*, so g.field is read first and then applied to selection.
    // For RG4 this stores 2 in selection.RG4.
    for (const auto &g : kGroups)
        selection.*g.field = g.defaultIndex;
    for (const auto &m : kMarks)
        selection.*m.field = false;
}

} // namespace pocherkon
