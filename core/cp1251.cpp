/*
 * Maps text between UTF-8 and Windows-1251 by three ranges of bytes: ASCII as it is, 0xC0 to 0xFF
 * by a fixed offset, and 0x80 to 0xBF through one table that is searched when encoding and indexed
 * when decoding. Encoding is all or nothing: the text is decoded one code point at a time, and the
 * first that is malformed or has no byte ends it with no result, so a caller never gets a
 * shortened string.
 */
#include "cp1251.h"

#include <array>
#include <cstdint>

namespace pocherkon {
namespace {

// Code points of bytes 0x80..0xBF; 0 marks the undefined 0x98. Bytes below
// 0x80 are ASCII and 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kHigh{
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

std::optional<unsigned char> ByteFor(char32_t cp) {
    if (cp < 0x80)
        return static_cast<unsigned char>(cp);
    // 64 letters in a row: U+0430 gives 0xC0 + 0x20 = 0xE0.
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

// Decodes one UTF-8 sequence at pos; rejects overlong forms, surrogates and
// values past U+10FFFF.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t &pos) {
    // pos must lie inside the text; it moves on only when a code point is returned.
    const auto b0 = static_cast<unsigned char>(s[pos]);
    std::size_t len = 0;
    char32_t cp = 0;
    if (b0 < 0x80) {
        ++pos;
        return b0;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        return std::nullopt;
    }
    // Tested before the loop, which would otherwise read past a sequence cut off by the end of the
    // text.
    if (pos + len > s.size())
        return std::nullopt;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Indexed by the sequence's length: C0 80 decodes to 0, below the 0x80 that two bytes must
    // reach, and is refused.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    pos += len;
    return cp;
}

} // namespace

std::optional<std::string> EncodeCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const auto cp = NextCodePoint(utf8, pos);
        if (!cp)
            return std::nullopt;
        const auto byte = ByteFor(*cp);
        if (!byte)
            return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

bool IsCp1251Encodable(std::string_view utf8) { return EncodeCp1251(utf8).has_value(); }

std::optional<char32_t> Cp1251ToUnicode(unsigned char byte) {
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return static_cast<char32_t>(0x0410 + (byte - 0xC0));
    // Only 0x80 to 0xBF get here, so the index stays within 0 to 63.
    const char16_t cp = kHigh[byte - 0x80];
    if (cp == 0)
        return std::nullopt;
    return cp;
}

} // namespace pocherkon
