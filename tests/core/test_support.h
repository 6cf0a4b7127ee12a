#pragma once

#include "report.h"
#include "selection.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pocherkon::test {

// A file's bytes, and a file made to hold exactly the given bytes.
std::string ReadAll(const std::filesystem::path &path);
void WriteBytes(const std::filesystem::path &path, const std::string &bytes);

// Paths from UTF-8 through char8_t (on Windows never through the ANSI code
// page), and back.
std::filesystem::path PathOf(std::string_view utf8);
std::string Utf8Of(const std::filesystem::path &path);

// The names in a folder, in UTF-8, hidden files included: a temporary file
// left behind must show up.
std::set<std::string> Listing(const std::filesystem::path &folder);

// Russian weekday and month names, ":" as time separator.
DateNames RussianNames();

// Windows-1251 bytes 0x80..0xFF as code points, typed out from the code
// page's published chart; 0 marks 0x98, which the code page leaves undefined.
const std::array<char32_t, 128> &Cp1251UpperHalf();

// UTF-8 text to Windows-1251 through that chart, or nothing when a character
// has no byte (or the text is not valid UTF-8).
std::optional<std::string> ToCp1251(std::string_view utf8);

// glibc's iconv, a second independent reference on Linux (defined there only).
class Iconv {
public:
    Iconv(const char *to, const char *from);
    ~Iconv();
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;

    // The converted text, or nothing when iconv refuses any part of it.
    std::optional<std::string> operator()(std::string_view in);

private:
    void *cd_; // iconv_t
};

// The text of one code point in UTF-8.
std::string Utf8(char32_t cp);

} // namespace pocherkon::test
