/*
 * Checks how raw program text of unknown encoding becomes Unicode, and how its line ends are then
 * unified. Detection tries UTF-8 first; UTF-16 is recognised by its byte-order mark, and other
 * data is read with the machine's code page, Windows-1250 or ISO 8859-1, depending on which bytes
 * occur. Most cases compare code points rather than bytes, so that a failure points at a
 * character. The code page table and the line-end rules are also tested directly, without
 * detection.
 */
#include "dialogs/text_decoding.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/text.h"

namespace vornix {
namespace {

// Takes ints because values such as 0xC5 may not fit a signed char in a braced list. Appending one
// by one also keeps zero bytes, which a C string literal would end at.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

std::u32string decoded(const std::string& raw) { return utf8_to_u32(_detect_and_decode_text(raw)); }

// The same byte can read differently depending on its neighbours: 0x9A is "š" on its own terms,
// but beside the indicator 0x8A it becomes "Ü". Undecodable UTF-16 units, such as a lone surrogate
// or a left-over odd byte, each turn into U+FFFD.
TEST(TextDecoding, TheFirstEncodingThatFitsWins) {
    const struct {
        const char* why;
        std::string raw;
        std::u32string text;
    } cases[] = {
        {"empty data is UTF-8", "", U""},
        {"valid UTF-8 is never tested for indicator bytes", bytes({0xC5, 0x99}), U"ř"},
        {"a UTF-8 byte-order mark stays", bytes({0xEF, 0xBB, 0xBF, 'a'}), U"\uFEFFa"},
        {"one indicator byte makes all the machine's code page", bytes({0x8A, 0x9A}), U"ĚÜ"},
        {"Windows-1250 Czech with an indicator byte", bytes({'P', 0x8A, 0x9A, 'e'}), U"PĚÜe"},
        {"Windows-1250 without an indicator byte", bytes({0x9A, 0xE8, 0xEC}), U"ščě"},
        {"an undefined Windows-1250 byte gives ISO 8859-1", bytes({'a', 0x81, 0xE8}),
         U"a\u0081\u00E8"},
        {"UTF-16 LE with its mark and an odd byte", bytes({0xFF, 0xFE, 0x41, 0x00, 0x42}),
         U"\uFEFFA\uFFFD"},
        {"UTF-16 BE with its mark", bytes({0xFE, 0xFF, 0x00, 0x41, 0x01, 0x59}), U"\uFEFFAř"},
        {"UTF-16 LE surrogate pair", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), U"\uFEFF\U0001F600"},
        {"UTF-16 LE lone surrogates", bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x41, 0x00, 0x00, 0xDC}),
         U"\uFEFF\uFFFDA\uFFFD"},
        {"an overlong UTF-8 form is not UTF-8", bytes({0xC0, 0xAF}), U"ŔŻ"},
        {"an encoded surrogate is not UTF-8", bytes({0xED, 0xA0, 0x80}), U"φáČ"},
        {"a cut UTF-8 sequence is not UTF-8", bytes({'x', 0xC5}), U"x\u0139"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(decoded(c.raw), c.text);
    }
}

// Exactly the fifteen indicator bytes choose the machine's code page. Each byte is put after
// 0x81, which no UTF-8 text starts with and Windows-1250 lacks: the machine's page reads
// 0x81 as "ü", the last resort, ISO 8859-1, as U+0081.
TEST(TextDecoding, EachIndicatorByteAndNoOtherChoosesTheMachinesCodePage) {
    const std::set<int> indicators = {0x80, 0x85, 0x86, 0x88, 0x8A, 0x8F, 0x91, 0x92,
                                      0x9B, 0x9F, 0xA4, 0xA6, 0xA7, 0xA8, 0xA9};
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        SCOPED_TRACE(byte);
        const std::u32string text = decoded(bytes({0x81, byte}));
        ASSERT_EQ(text.size(), 2u);
        // Only the first character is judged, since 0x81 reveals which page was used whatever the
        // second byte means.
        EXPECT_EQ(text[0], indicators.count(byte) ? U'ü' : U'\u0081');
    }
}

// Several bytes may share a character, as 0x86 and 0x87 both give "č", so the decoding cannot be
// reversed byte for byte.
TEST(TextDecoding, TheMachinesCodePageHasOneCharacterPerByte) {
    EXPECT_EQ(_KAMENICKY_MAP.size(), 48u);
    const struct {
        int byte;
        char32_t character;
    } cases[] = {
        {0x41, U'A'},      {0x80, U'Č'},      {0x83, U'â'},      {0x86, U'č'},
        {0x87, U'č'},      {0x8A, U'Ě'},      {0x91, U'ž'},      {0x92, U'ž'},
        {0x9F, U'š'},      {0xA8, U'š'},      {0xA6, U'ř'},      {0xA9, U'ř'},
        {0xAF, U'»'},      {0xB0, U'\u2591'}, {0xDB, U'\u2588'}, {0xE1, U'ß'},
        {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}, {0x00, U'\0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        EXPECT_EQ(_decode_kamenicky_bytes(std::string(1, static_cast<char>(c.byte))),
                  std::u32string(1, c.character));
    }
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(_decode_kamenicky_bytes(all).size(), 256u);
}

// CR LF counts as one line end and a lone CR as another, so "\r\r\n" gives two. 0x1A is deleted
// but 0x18 becomes a space, which keeps the CR and LF around it apart.
TEST(TextDecoding, LineEndsAndFillersOfTheMachine) {
    const struct {
        std::string text;
        std::string fixed;
    } cases[] = {
        {"A\r\nB\rC", "A\nB\nC"},
        {"\r\r\n", "\n\n"},
        {"\n\r", "\n\n"},
        {"x\x18y\x1A\x1A", "x y"},
        {"a\r\x1A\nb", "a\nb"},  // the filler goes first, so CR LF meets
        {"a\r\x18\nb", "a\n \nb"},
        {"", ""},
        {"\xC5\x99\r", "\xC5\x99\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(_fix_newlines(c.text), c.fixed);
    }
}

}  // namespace
}  // namespace vornix
