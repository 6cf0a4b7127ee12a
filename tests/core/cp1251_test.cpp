/*
 * Checks the Windows-1251 conversions without iconv, taking the expected values from a chart of
 * the upper 128 bytes and from the identity for the lower 128. One test walks the bytes, another
 * walks code points through the chart turned round by ChartBytes, and the last feeds malformed or
 * unmappable text that must be refused whole.
 */
#include "cp1251.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace pocherkon {
namespace {

using test::Utf8;

// The byte each character of the chart stands for.
std::map<char32_t, unsigned char> ChartBytes() {
    std::map<char32_t, unsigned char> bytes;
    for (unsigned b = 0; b < 0x80; ++b)
        bytes[b] = static_cast<unsigned char>(b);
    // Entry i belongs to byte 0x80 + i, so entry 0x40 gives byte 0xC0. Zero entries are left out;
    // storing them would overwrite the mapping of NUL to byte 0.
    const auto &chart = test::Cp1251UpperHalf();
    for (std::size_t i = 0; i < chart.size(); ++i)
        if (chart[i] != 0)
            bytes[chart[i]] = static_cast<unsigned char>(0x80 + i);
    return bytes;
}

TEST(Cp1251, EveryByteAgreesWithTheChart) {
    const auto &chart = test::Cp1251UpperHalf();
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        // The lower half is tested first, so the chart index cannot go negative.
        const char32_t expected = b < 0x80 ? static_cast<char32_t>(b) : chart[b - 0x80];
        const auto mine = Cp1251ToUnicode(static_cast<unsigned char>(b));
        // The range check matters: byte 0 also expects the value 0, yet there it is a real
        // character and must decode.
        if (b >= 0x80 && expected == 0) {
            EXPECT_FALSE(mine.has_value());
            continue;
        }
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(*mine, expected);
        EXPECT_EQ(EncodeCp1251(Utf8(expected)), std::string(1, static_cast<char>(b)));
    }
    EXPECT_FALSE(Cp1251ToUnicode(0x98).has_value());
}

// Every character of the Basic Multilingual Plane and a few beyond it: the
// encoder accepts exactly the chart's characters and gives their bytes.
TEST(Cp1251, EncodesExactlyTheChartsCharacters) {
    const auto bytes = ChartBytes();
    int mismatches = 0;
    const auto check = [&](char32_t cp) {
        const auto found = bytes.find(cp);
        // The in-place form builds a string of one character, so an expected NUL is a string of
        // length 1 and differs from both an empty string and a refusal.
        const std::optional<std::string> expected =
            found == bytes.end()
                ? std::nullopt
                : std::optional<std::string>(std::in_place, 1, static_cast<char>(found->second));
        const std::string text = Utf8(cp);
        if (EncodeCp1251(text) != expected || IsCp1251Encodable(text) != expected.has_value()) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
            ++mismatches;
        }
    };
    for (char32_t cp = 0; cp < 0x10000 && mismatches < 10; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            check(cp);
    for (const char32_t cp : {0x10000u, 0x1F600u, 0x10FFFFu})
        check(cp);

    const std::string sentence = "Почерк № 5 — «тест», €, Ёё Ґґ Ўў…";
    EXPECT_EQ(EncodeCp1251(sentence), test::ToCp1251(sentence));
    EXPECT_EQ(EncodeCp1251(""), std::string());
}

TEST(Cp1251, RefusesInvalidUtf8AndForeignCharacters) {
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"overlong NUL", "a\xC0\x80"},
        {"overlong slash", "\xE0\x80\xAF"},
        {"overlong four-byte", "\xF0\x80\x80\xAF"},
        {"lone continuation", "abc\x80"},
        {"truncated two-byte", "\xD0"},
        {"truncated three-byte", "\xE2\x80"},
        {"lead without continuation", "\xD0z"},
        {"surrogate", "\xED\xA0\x80"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
        {"invalid byte", "\xFF"},
        {"foreign character after valid text", "ok ∞"},
        {"character outside the plane", "😀"},
        {"C1 control", "\xC2\x98"},
    };
    // One bad sequence refuses the whole text, even after valid characters. The reference
    // converter is held to the same cases because the sentence test above takes its expected bytes
    // from it.
    for (const auto &c : cases) {
        EXPECT_FALSE(EncodeCp1251(c.text).has_value()) << c.what;
        EXPECT_FALSE(IsCp1251Encodable(c.text)) << c.what;
        EXPECT_FALSE(test::ToCp1251(c.text).has_value()) << c.what << " (reference)";
    }
}

} // namespace
} // namespace pocherkon
