/*
 * Turns the reason a file was not measured into a short code for scripts and a Russian text for
 * the user. The two switches are independent, so a new reason needs a case in both.
 */
#include "sample_file.h"

namespace pocherkon::measure {

std::string_view FailureCode(FileFailure failure) {
    switch (failure) {
    case FileFailure::None:
        return {};
    case FileFailure::Missing:
    case FileFailure::NoAccess:
    case FileFailure::NotAFile:
    case FileFailure::Unreadable:
        return "unreadable";
    case FileFailure::NotAnImage:
        return "not_image";
    case FileFailure::Damaged:
        return "damaged";
    // Too many pixels and too little memory look the same to a script; only the text tells them
    // apart.
    case FileFailure::TooLarge:
    case FileFailure::NoMemory:
        return "too_large";
    case FileFailure::NoWriting:
        return "no_writing";
    case FileFailure::Sideways:
        return "sideways";
    }
    // Reached only by a value outside the enumeration. With no default in the switch, compilers
    // can warn about a reason that has no case.
    return {};
}

std::string FailureText(FileFailure failure) {
    switch (failure) {
    case FileFailure::None:
        return {};
    case FileFailure::Missing:
        return "Файл не найден";
    case FileFailure::NoAccess:
        return "Нет прав на чтение файла";
    case FileFailure::NotAFile:
        return "Это не файл, а папка или устройство";
    case FileFailure::Unreadable:
        return "Файл не удалось прочитать";
    case FileFailure::NotAnImage:
        return "Это не изображение или его формат неизвестен";
    case FileFailure::Damaged:
        return "Изображение повреждено и не читается целиком";
    case FileFailure::TooLarge:
        // Integer division gives whole megapixels, 120'000'000 becoming 120, so the text follows
        // the limit when it changes.
        return "Изображение слишком велико: больше " +
               std::to_string(kSampleLimits.filePixels / 1'000'000) + " мегапикселей";
    case FileFailure::NoMemory:
        return "Для этого изображения не хватает памяти";
    case FileFailure::NoWriting:
        return "На изображении не найден почерк";
    case FileFailure::Sideways:
        return "Строки идут поперёк изображения: поверните его на четверть оборота";
    }
    return {};
}

} // namespace pocherkon::measure
