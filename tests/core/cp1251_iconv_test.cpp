/*
 * Holds the Windows-1251 decoder, encoder and encodability test against iconv as an independent
 * reference. Bytes are decoded and encoded back, code points are encoded and compared, and lastly
 * the chart itself is compared with iconv. An empty optional stands for a refusal on both sides,
 * so comparing optionals checks refusals and values together.
 */
#include "cp1251.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace pocherkon {
namespace {

using test::Iconv;
using test::Utf8;

TEST(Cp1251Iconv, EveryByteAgreesWithIconv) {
    Iconv decode("UTF-8", "CP1251");
    Iconv encode("CP1251", "UTF-8");
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const std::string byte(1, static_cast<char>(b));
        const auto reference = decode(byte);
        const auto mine = Cp1251ToUnicode(static_cast<unsigned char>(b));
        // A byte iconv refuses must be refused here too; counting these stops a reference that
        // refuses everything from passing.
        if (!reference) {
            EXPECT_FALSE(mine.has_value());
            ++undefined;
            continue;
        }
        // An assertion, since the next line dereferences the result.
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(Utf8(*mine), *reference);
        EXPECT_EQ(EncodeCp1251(*reference), byte);
        EXPECT_EQ(encode(*reference), byte);
    }
    EXPECT_EQ(undefined, 1);
    EXPECT_FALSE(Cp1251ToUnicode(0x98).has_value());
}

// Every character of the Basic Multilingual Plane and a few beyond it: the
// encoder accepts exactly what iconv accepts and gives the same byte.
TEST(Cp1251Iconv, EncodesExactlyWhatIconvEncodes) {
    Iconv encode("CP1251", "UTF-8");
    int mismatches = 0;
    const auto check = [&](char32_t cp) {
        const std::string text = Utf8(cp);
        const auto reference = encode(text);
        const auto mine = EncodeCp1251(text);
        if (mine != reference || IsCp1251Encodable(text) != reference.has_value()) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp);
            ++mismatches;
        }
    };
    // Surrogates are skipped because they have no valid UTF-8 form; ten mismatches end the loop,
    // which keeps the log readable.
    for (char32_t cp = 0; cp < 0x10000 && mismatches < 10; ++cp)
        if (cp < 0xD800 || cp > 0xDFFF)
            check(cp);
    for (const char32_t cp : {0x10000u, 0x1F600u, 0x10FFFFu})
        check(cp);

    const std::string sentence = "Почерк № 5 — «тест», €, Ёё Ґґ Ўў…";
    EXPECT_EQ(EncodeCp1251(sentence), encode(sentence));
    EXPECT_EQ(EncodeCp1251(""), std::string());
}

// The chart the portable tests use, checked against glibc.
TEST(Cp1251Iconv, ChartAgreesWithIconv) {
    Iconv decode("UTF-8", "CP1251");
    const auto &chart = test::Cp1251UpperHalf();
    for (int b = 0x80; b < 0x100; ++b) {
        const auto reference = decode(std::string(1, static_cast<char>(b)));
        const char32_t charted = chart[static_cast<std::size_t>(b - 0x80)];
        // Zero in the chart marks an undefined byte, which is unambiguous because NUL lies in the
        // lower half, outside the chart.
        if (charted == 0)
            EXPECT_FALSE(reference.has_value()) << "byte " << b;
        else
            EXPECT_EQ(reference, Utf8(charted)) << "byte " << b;
    }
}

} // namespace
} // namespace pocherkon
