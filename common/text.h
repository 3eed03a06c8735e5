// Text helpers shared by every layer. Texts inside the BASIC core are std::u32string
// (one element per code point, as LEN, MID$ and the code page count); UTF-8 std::string is
// used at the edges (files, messages, callbacks). Character classes follow Unicode, never
// the C locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornix {

// The well-formed UTF-8 sequence that starts at `s[at]`: its code point and its length in
// bytes, 1 to 4; length 0 when none starts there (a continuation byte, a cut sequence, an
// overlong form, an encoded surrogate, a value above U+10FFFF). Every UTF-8 reader of the
// tree takes sequences by this one rule.
struct Utf8Sequence {
    char32_t code_point = 0;
    std::size_t length = 0;
};
inline Utf8Sequence utf8_sequence_at(std::string_view s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < 0x80) return {b, 1};
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return {};
    }
    if (at + length > s.size()) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[at + k]);
        if ((c & 0xC0) != 0x80) return {};
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {};
    return {cp, length};
}

// UTF-8 <-> code points. Malformed UTF-8 bytes become U+FFFD, one for each byte where no
// well-formed sequence starts; lone surrogates and values above U+10FFFF are written as
// U+FFFD.
std::u32string utf8_to_u32(std::string_view utf8);
std::string u32_to_utf8(std::u32string_view text);
std::string u32_to_utf8(char32_t c);
// The same conversions appended to `out`, which keeps its storage from call to call.
void append_utf8_as_u32(std::u32string& out, std::string_view utf8);
void append_utf8(std::string& out, std::u32string_view text);

// ASCII-only literal to code points, for keyword constants.
std::u32string ascii_u32(std::string_view ascii);

// The one way a double is written as text: shortest round-trip digits, positional form for
// decimal exponents -4 < k <= 16, exponent form otherwise ("5.0", "1e+16", "1e-05",
// "-0.0", "nan", "inf", "-inf").
std::string number_text(double value);
std::u32string number_text_u32(double value);
// The same text written over `out`, which keeps its storage.
void assign_number_text(std::u32string& out, double value);

// Unicode character classes.
// White space: category Zs or bidi class WS, B, S. The ASCII answers are given inline, as
// the tokenizers ask for every character of a program.
bool is_space_beyond_ascii(char32_t c);
inline bool is_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    return is_space_beyond_ascii(c);
}
bool is_alpha(char32_t c);     // letters: Lu, Ll, Lt, Lm, Lo
// Decimal digits of any script (category Nd).
bool is_decimal_beyond_ascii(char32_t c);
inline bool is_decimal(char32_t c) { return c < 0x80 ? c >= '0' && c <= '9' : is_decimal_beyond_ascii(c); }
bool is_digit(char32_t c);     // decimal digits and digit forms such as superscripts
bool is_numeric(char32_t c);   // any character with a numeric value
bool is_word_char(char32_t c); // what a regular expression's \w matches: alnum or '_'
int decimal_value(char32_t c); // the digit value of a decimal digit, -1 otherwise

// Full Unicode case mapping (so "ß" upper-cases to "SS").
std::u32string to_upper(std::u32string_view text);
std::u32string to_lower(std::u32string_view text);
// Upper-casing of pure ASCII text, for keyword comparisons on hot paths.
std::u32string ascii_upper(std::u32string_view text);

// White space removed at both ends (Unicode white space).
std::u32string strip(std::u32string_view text);
// True when the UTF-8 text is empty or only white space.
bool is_blank(std::string_view utf8_text);

// True when `c` ends a line: LF, CR, VT, FF, U+001C..U+001E, U+0085, U+2028, U+2029.
inline bool is_line_boundary(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\v' || c == U'\f' || c == 0x1C || c == 0x1D ||
           c == 0x1E || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace vornix
