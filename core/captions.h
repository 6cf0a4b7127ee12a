#pragma once

#include <string_view>

namespace pocherkon {

// Texts of the two windows that are not part of the questionnaire: window
// titles, the main menu, the report window's buttons and its Save dialog.

inline constexpr std::string_view kReportWindowCaption = "Врачебное заключение";

// Main menu items, named after their controls.
inline constexpr std::string_view kMenuN1 = "Программа";
inline constexpr std::string_view kMenuN2 = "Очистить";
inline constexpr std::string_view kMenuN3 = "О программе";
inline constexpr std::string_view kMenuN4 = "Источник";
inline constexpr std::string_view kMenuN5 = "Как проводить исследование";
inline constexpr std::string_view kMenuN6 = "Выход";
inline constexpr std::string_view kMenuN7 = "Диагноз";
inline constexpr std::string_view kMenuN8 = "Образцы для исследования";

// Report window buttons.
inline constexpr std::string_view kButton1Caption = "Закрыть";
inline constexpr std::string_view kButton2Caption = "Сохранить";

// Save dialog: initial file name, the one filter (shown name and the only
// name it matches) and the extension added to a name typed without one.
inline constexpr std::string_view kReportFileName = "Диагноз.txt";
inline constexpr std::string_view kReportFilterName = "Диагноз";
inline constexpr std::string_view kReportFilterPattern = "Диагноз.txt";
inline constexpr std::string_view kReportDefaultExtension = "txt";

// The Save dialog's own questions; "%1" stands for the path in question.
inline constexpr std::string_view kCreateFilePrompt = "Файл «%1» не существует.\nСоздать его?";
inline constexpr std::string_view kMissingFolderWarning =
    "Папка «%1» не существует.\nПроверьте путь и повторите попытку.";
// The dialog would read a name holding a double quote as a list of names.
inline constexpr std::string_view kQuoteInNameWarning =
    "Имя файла «%1» содержит двойную кавычку (\").\nТакое имя сохранить нельзя: введите имя без "
    "кавычек.";
inline constexpr std::string_view kUnreadableNameWarning =
    "Имя файла «%1» не удалось разобрать.\nВведите другое имя.";

// The one button of an information box, where the platform has no label
// of its own for it.
inline constexpr std::string_view kMessageBoxOk = "OK";

// The report text's context menu in the report window.
inline constexpr std::string_view kMenuCopy = "Копировать";
inline constexpr std::string_view kMenuSelectAll = "Выделить всё";
inline constexpr std::string_view kMenuPrint = "Печать…";

// What assistive technology calls the report text, which has no visible
// label of its own.
inline constexpr std::string_view kMemo1AccessibleName = "Текст заключения";

// The printed report's footer on every page; "%1" the page, "%2" the pages.
inline constexpr std::string_view kPrintFooterTitle = "Почеркон — Врачебное заключение";
inline constexpr std::string_view kPrintPageNumber = "стр. %1 из %2";
// A print that failed; "%1" stands for the system's reason.
inline constexpr std::string_view kPrintFailedMessage = "Не удалось напечатать заключение.\n%1";
// The reason when the system gives none; "%1" names the printer or file.
inline constexpr std::string_view kPrinterRefused = "Принтер «%1» не принял задание";

// The web page's word where something it needs is missing or on its way:
// written into the page when it is built, so that it is there before any
// script or the core arrives. "%1" is the command chosen.
inline constexpr std::string_view kNoScriptNotice =
    "Браузер не выполняет JavaScript на этой странице: меню и «Диагноз» не работают. Ответы "
    "можно отметить, но заключение не составить.";
inline constexpr std::string_view kNoCoreNotice =
    "Браузер не выполняет WebAssembly: «Диагноз» не работает, заключение не составить. "
    "Остальные пункты меню работают.";
inline constexpr std::string_view kCoreLoadingNotice =
    "«%1»: программа ещё загружается, команда выполнится, как только загрузка закончится.";
// A new release of the page: opened at once where nothing on screen is lost,
// else waiting for the next visit.
inline constexpr std::string_view kReleaseWaitingNotice =
    "Загружена новая версия программы. Она откроется при следующем посещении, когда все "
    "вкладки с программой будут закрыты; ответы на этой странице остаются.";
inline constexpr std::string_view kReleaseOpenedNotice = "Открыта новая версия программы.";

} // namespace pocherkon
