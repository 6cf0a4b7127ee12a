/*
 * Holds a fixed table of Russian interface texts under string names and hands it out whole or one
 * text at a time. A caller walks the span from SampleTexts or asks SampleTextOf for one name,
 * which scans the same table; GroupsAPictureShows serves a separate short list of group names.
 * Nothing changes at run time, so calls may come in any order and from several threads. Texts
 * leave here with their %1 marks still in them.
 */
#include "texts.h"

#include <algorithm>
#include <array>

namespace pocherkon::measure {
namespace {

// Names are the keys and must stay unique: the lookup stops at the first match, so a second entry
// of that name would be hidden from it. A figure's number keeps its meaning between the two
// summaries: SummaryNoSlant leaves out %2 and %3 yet still uses %4 for the lines' direction, so
// one set of figures fits both. The lone % in "%6 %" is a printed percent sign. The 5 mm square in
// ScaleUnknown repeats squareMm in thresholds.h, so the two must change together.
constexpr std::array kTexts = {
    // The pane before a sample is added.
    SampleText{"Caption", "Образец почерка"},
    SampleText{"Hint", "Сфотографируйте страницу, выберите снимок, перетащите его сюда или "
                       "вставьте из буфера обмена. Снимок остаётся на этом устройстве: он "
                       "никуда не отправляется и нигде не сохраняется."},
    SampleText{"TakePhoto", "Сфотографировать"},
    SampleText{"ChooseFile", "Выбрать снимок"},
    SampleText{"Remove", "Убрать снимок"},
    SampleText{"DropHere", "Отпустите снимок здесь"},

    // The sample on screen and moving about it.
    SampleText{"View", "Снимок почерка"},
    SampleText{"ViewKeys", "Плюс и минус меняют масштаб, ноль показывает снимок целиком, "
                           "стрелки двигают снимок."},
    SampleText{"ZoomIn", "Крупнее"},
    SampleText{"ZoomOut", "Мельче"},
    SampleText{"ZoomFit", "Целиком"},

    // What the pane is doing.
    SampleText{"Opening", "Открываю снимок…"},
    SampleText{"Measuring", "Измеряю почерк…"},
    SampleText{"Measured", "Измерено. Подсказки стоят у своих групп анкеты; ничего не "
                           "отмечено, пока вы не примените подсказку."},
    SampleText{"Untouched", "Анкета не тронута."},

    // What went wrong, or what was put right.
    SampleText{"NotAnImage", "Это не снимок: такой файл показать нельзя. Выберите фотографию "
                             "страницы (JPEG, PNG или другой снимок)."},
    SampleText{"Damaged", "Снимок повреждён, его не прочесть. Сфотографируйте страницу ещё раз "
                          "или выберите другой снимок."},
    SampleText{"TooLarge", "Снимок слишком велик: браузеру не хватило памяти, чтобы его "
                           "открыть. Выберите снимок поменьше."},
    SampleText{"ScaledDown", "Снимок большой (%1 Мп): для измерения он уменьшен до %2 Мп."},
    SampleText{"EmptyPage", "На снимке пустая страница: почерка на ней нет. Сфотографируйте "
                            "страницу с текстом."},
    SampleText{"NotWriting", "На снимке не нашлось почерка. Сфотографируйте страницу с текстом "
                             "поближе, при ровном свете."},
    SampleText{"TurnedSideways", "Снимок лежал на боку: я повернул его."},
    SampleText{"TurnedOver", "Снимок был вверх ногами: я перевернул его."},
    SampleText{"NoMeasuring", "Измерять почерк здесь не получается: снимок показан, накладки "
                              "работают, а анкету заполните сами."},
    SampleText{"MeasureFailed", "Измерить почерк не получилось. Анкета не тронута; попробуйте "
                                "другой снимок."},

    // The overlays of what was found.
    SampleText{"Overlays", "Что найдено"},
    SampleText{"ShowLines", "Строки"},
    SampleText{"ShowStrokes", "Штрихи"},
    SampleText{"ShowJoins", "Связи"},
    SampleText{"Summary", "Строк: %1. Наклон %2° от строки, разброс %3°. Строки идут под %4°. "
                          "Штрих %5 px. Слитно написано %6 % букв."},
    SampleText{"SummaryNoSlant", "Строк: %1. Наклон не измерить: мало штрихов. Строки идут под "
                                 "%4°. Штрих %5 px. Слитно написано %6 % букв."},

    // The gauges laid on the sample.
    SampleText{"Gauges", "Накладки"},
    SampleText{"Gauge", "накладка"},
    SampleText{"Protractor", "Наклономер"},
    SampleText{"ProtractorKeys", "Стрелки двигают, Page Up и Page Down поворачивают вслед за "
                                 "строкой. Лучи: 45, 90 и 125 градусов от строки."},
    SampleText{"Ruler", "Линейка строки"},
    SampleText{"RulerKeys", "Стрелки двигают, Page Up и Page Down поворачивают. Положите её на "
                            "строку, чтобы видеть, ровно ли идёт строка."},
    SampleText{"MmScale", "Миллиметровая шкала"},
    SampleText{"MmScaleKeys", "Стрелки двигают, Shift со стрелками влево и вправо растягивает. "
                              "Метки на 3 и 6 мм."},
    SampleText{"ScaleFromPaper", "Масштаб найден по бумаге: %1 точки снимка на миллиметр."},
    SampleText{"ScaleFromUser", "Масштаб задан вами: %1 точки снимка на миллиметр."},
    SampleText{"ScaleUnknown", "Масштаб не известен: растяните шкалу на отрезок известной "
                               "длины (одна клетка — 5 мм) и нажмите «Задать масштаб»."},
    SampleText{"KnownLength", "Длина отрезка, мм"},
    SampleText{"SetScale", "Задать масштаб"},
    SampleText{"Angle", "%1° от строки"},

    // Suggestions at their groups.
    SampleText{"Suggestions", "Подсказки по снимку"},
    SampleText{"ApplyAll", "Применить все подсказки"},
    SampleText{"Apply", "Применить"},
    SampleText{"ApplyTo", "Применить подсказку: %1 — «%2»"},
    SampleText{"Suggests", "Подсказка по снимку: «%1» (%2, %3)."},
    SampleText{"Sure", "уверенно"},
    SampleText{"Likely", "вероятно"},
    SampleText{"Unsure", "неуверенно"},
    SampleText{"Applied", "Применено."},
    SampleText{"YoursKept", "Оставлен ваш выбор."},
    SampleText{"AppliedAll", "Применено подсказок: %1."},
    SampleText{"KeptGroups", "Ваш выбор оставлен: %1."},
    SampleText{"NothingSuggested", "По этому снимку подсказать нечего: отметьте анкету сами."},
    SampleText{"CannotShow", "По снимку не определить, отметьте сами: %1."},

    // The evidence of each suggestion, by group.
    SampleText{"EvidenceRG1", "штрих %1 px, это %2 % высоты строчных; чернила тёмные на %3 %"},
    SampleText{"EvidenceRG2", "строки %1, их наклон %2°"},
    SampleText{"EvidenceRG3", "наклон %1° от строки, разброс %2°"},
    SampleText{"EvidenceRG4", "слитно написано %1 % букв"},
    SampleText{"EvidenceRG9", "прописные %1"},
    SampleText{"EvidenceRG13", "высота букв к концу слова меняется на %1 %"},
    SampleText{"ShapeStraight", "прямые"},
    SampleText{"ShapeWavy", "волнистые"},
    SampleText{"ShapeArched", "дугой"},
    SampleText{"Millimetres", "%1 мм"},
    SampleText{"PixelsOnly", "%1 px, масштаб не известен"},
};

// Each name here has an entry in the table above that puts "Evidence" before it, such as
// EvidenceRG13, and a group in core/model.cpp; keep the three in step. The element type is spelt
// out because deduction from bare literals would give const char*, not views. With the count
// fixed, a seventh name does not compile until it is raised, while removing a name alone would
// leave an empty view at the end.
constexpr std::array<std::string_view, 6> kGroupsAPictureShows = {"RG1", "RG2", "RG3",
                                                                  "RG4", "RG9", "RG13"};

} // namespace

// The span carries the table's length and copies nothing. It stays valid for the whole run because
// the table has static storage.
std::span<const SampleText> SampleTexts() { return kTexts; }

// Names are compared whole and by case: "ZoomIn" matches the ninth entry and gives "Крупнее",
// while "zoomIn" runs through the table and gives an empty view. The result points at the table's
// literal, not at the argument, so name need only last for the call.
std::string_view SampleTextOf(std::string_view name) {
    const auto found = std::find_if(kTexts.begin(), kTexts.end(),
                                    [name](const SampleText &t) { return t.name == name; });
    // The end position has no entry behind it, so it is tested before text is read. No entry has
    // an empty text, so an empty result means an unknown name.
    return found == kTexts.end() ? std::string_view{} : found->text;
}

std::span<const std::string_view> GroupsAPictureShows() { return kGroupsAPictureShows; }

} // namespace pocherkon::measure
