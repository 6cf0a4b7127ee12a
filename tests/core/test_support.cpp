/*
 * Gives the tests byte-exact file access, UTF-8 paths and folder listings, fixed Russian date
 * names, and a conversion to Windows-1251 that rests on a typed-out chart alone. The conversion
 * has three layers: Utf8 encodes the chart's code points, Cp1251UpperHalfUtf8 keeps the results,
 * and ToCp1251 matches its input against them, the position found giving the byte. Both tables are
 * made on first use and last until the program ends, so references to them stay valid.
 */
#include "test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pocherkon::test {

std::string ReadAll(const std::filesystem::path &path) {
    // Binary mode keeps line endings as stored. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path &path, const std::string &bytes) {
    // The temporary stream is destroyed at the end of this statement, so the file is closed before
    // the function returns.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Weekdays start from Sunday, so index 0 is Sunday and 3 is Wednesday.
DateNames RussianNames() {
    return DateNames{
        {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"},
        {"январь", "февраль", "март", "апрель", "май", "июнь", "июль", "август", "сентябрь",
         "октябрь", "ноябрь", "декабрь"},
        ":"};
}

const std::array<char32_t, 128> &Cp1251UpperHalf() {
    // clang-format off
    static const std::array<char32_t, 128> table{
        U'Ђ', U'Ѓ', U'‚', U'ѓ', U'„', U'…', U'†', U'‡', U'€', U'‰', U'Љ', U'‹', U'Њ', U'Ќ', U'Ћ', U'Џ', // 80
        U'ђ', U'‘', U'’', U'“', U'”', U'•', U'–', U'—',  0,   U'™', U'љ', U'›', U'њ', U'ќ', U'ћ', U'џ', // 90
        U'\u00A0', U'Ў', U'ў', U'Ј', U'¤', U'Ґ', U'¦', U'§', U'Ё', U'©', U'Є', U'«', U'¬', U'\u00AD', U'®', U'Ї', // A0
        U'°', U'±', U'І', U'і', U'ґ', U'µ', U'¶', U'·', U'ё', U'№', U'є', U'»', U'ј', U'Ѕ', U'ѕ', U'ї', // B0
        U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П', // C0
        U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я', // D0
        U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п', // E0
        U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я', // F0
    };
    // clang-format on
    return table;
}

namespace {

// The chart's characters in UTF-8, made once: the conversion below is run
// on every line of thousands of reports.
const std::array<std::string, 128> &Cp1251UpperHalfUtf8() {
    static const std::array<std::string, 128> pieces = [] {
        std::array<std::string, 128> made;
        for (std::size_t k = 0; k < made.size(); ++k)
            if (const char32_t cp = Cp1251UpperHalf()[k])
                made[k] = Utf8(cp);
        return made;
    }();
    return pieces;
}

} // namespace

// "Ж" is the bytes D0 96, found at entry 70, so it becomes 0x80 + 70 = 0xC6. Empty input gives an
// empty string, not nothing.
std::optional<std::string> ToCp1251(std::string_view utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Unsigned, because where char is signed a byte from 0x80 up would be negative and pass
        // for ASCII.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // A character is found by comparing its UTF-8 form with each
        // entry's, so malformed sequences never match.
        const auto &pieces = Cp1251UpperHalfUtf8();
        std::size_t k = 0;
        // The undefined entry is an empty string, which would match anywhere and advance i by 0,
        // so the outer loop would never end.
        for (; k < pieces.size(); ++k)
            if (!pieces[k].empty() && utf8.substr(i, pieces[k].size()) == pieces[k])
                break;
        if (k == pieces.size())
            return std::nullopt;
        out += static_cast<char>(0x80 + k);
        i += pieces[k].size();
    }
    return out;
}

std::filesystem::path PathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path &path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Does not descend into subfolders, and throws if the folder cannot be opened.
std::set<std::string> Listing(const std::filesystem::path &folder) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(Utf8Of(entry.path().filename()));
    return names;
}

// U+20AC takes the three-byte branch and gives E2 82 AC. The value is not checked, so a surrogate
// is encoded like any other.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace pocherkon::test
