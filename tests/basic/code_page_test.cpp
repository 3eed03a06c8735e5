#include "basic/code_page.h"

#include <gtest/gtest.h>

#include <set>

namespace vornix {
namespace {

TEST(KamenickyTable, RowsThatTellTheVariantApart) {
    const std::pair<unsigned char, char32_t> rows[] = {
        {0x80, U'\u010C'}, {0x87, U'\u010D'}, {0x9B, U'\u0160'}, {0xA0, U'\u00E1'},
        {0xA8, U'\u0161'}, {0xA9, U'\u0159'}, {0xAD, U'\u00A7'}, {0xE1, U'\u00DF'},
        {0xE6, U'\u00B5'}, {0xF9, U'\u2219'}, {0xFA, U'\u00B7'}, {0xFF, U'\u00A0'},
    };
    for (auto [byte, ch] : rows) {
        EXPECT_EQ(kamenicky_char(byte), ch) << int(byte);
        EXPECT_EQ(UNICODE_TO_KAMENICKY(ch), byte) << int(byte);
    }
    std::set<char32_t> distinct(KAMENICKY_TO_UNICODE.begin(), KAMENICKY_TO_UNICODE.end());
    EXPECT_EQ(distinct.size(), 128u);
    for (char32_t c : KAMENICKY_TO_UNICODE) EXPECT_GE(c, 0x80u);
}

// The whole upper half, each row of sixteen bytes written out: the Czech and Slovak letters
// of the Kamenický page, then the characters IBM code page 437 has from 0xB0 on.
TEST(KamenickyTable, EveryByteOfTheUpperHalf) {
    const std::u32string rows[] = {
        U"ČüéďäĎŤčěĚĹÍľĺÄÁ",  // 0x80
        U"ÉžŽôöÓůÚýÖÜŠĽÝŘť",  // 0x90
        U"áíóúňŇŮÔšřŕŔ¼§«»",  // 0xA0
        U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",  // 0xB0
        U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",  // 0xC0
        U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  // 0xD0
        U"αßΓπΣσµτΦΘΩδ∞φε∩",  // 0xE0
        U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // 0xF0
    };
    for (int row = 0; row < 8; ++row) {
        ASSERT_EQ(rows[row].size(), 16u) << row;
        for (int column = 0; column < 16; ++column) {
            const int byte = 0x80 + 16 * row + column;
            EXPECT_EQ(kamenicky_char(static_cast<unsigned char>(byte)), rows[row][column])
                << std::hex << byte;
        }
    }
}

TEST(KamenickyConversion, TextAndBytes) {
    const Bytes prilis = {0x50, 0xA9, 0xA1, 0x6C, 0x69, 0xA8};
    EXPECT_EQ(kamenicky_to_utf8(prilis), U"P\u0159\u00EDli\u0161");
    EXPECT_EQ(utf8_to_kamenicky(U"P\u0159\u00EDli\u0161"), prilis);

    EXPECT_EQ(kamenicky_to_utf8({0x00, 0x7F, 0xFF}), std::u32string(U"\0\x7F\u00A0", 3));
    EXPECT_EQ(kamenicky_to_utf8({}), U"");
    EXPECT_EQ(utf8_to_kamenicky(U""), Bytes{});

    // Characters the page lacks become a question mark, one byte each.
    EXPECT_EQ(utf8_to_kamenicky(U"\u00C7\u20AC\U0001F600"), (Bytes{0x3F, 0x3F, 0x3F}));
    EXPECT_EQ(utf8_to_kamenicky(U"\u00DF\u00A0"), (Bytes{0xE1, 0xFF}));
}

TEST(KamenickyConversion, EveryByteRoundTrips) {
    Bytes all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<unsigned char>(b));
    std::u32string text = kamenicky_to_utf8(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(utf8_to_kamenicky(text), all);
}

}  // namespace
}  // namespace vornix
