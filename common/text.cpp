/*
 * Converts text between UTF-8 and code points, writes doubles as text, and answers questions of
 * character class, letter case and trimming. The conversions that return a string are thin
 * wrappers: decoding runs through the appending function and the sequence rule in the header,
 * encoding through one four-byte writer. Number text has a single writer working on a stack
 * buffer, so its narrow and wide forms agree character for character. Classes and case mapping
 * settle ASCII by plain comparison and ask ICU beyond it. The one state kept between calls is an
 * upper-case table, built on first use and read afterwards.
 */
#include "common/text.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vornix {

std::u32string utf8_to_u32(std::string_view s) {
    std::u32string out;
    append_utf8_as_u32(out, s);
    return out;
}

void append_utf8_as_u32(std::u32string& out, std::string_view s) {
    const size_t n = s.size();
    // Text already in `out` stays: writing starts behind it, and the final cut counts from the
    // start of the whole string.
    const size_t first = out.size();
    // At most one code point per byte: written in place, the unused end cut off at the end.
    out.resize(first + n);
    char32_t* to = out.data() + first;
    size_t i = 0;
    while (i < n) {
        // A shortcut for the commonest bytes; the sequence rule would give the same code point and
        // length 1.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            *to++ = static_cast<char32_t>(static_cast<unsigned char>(s[i]));
            ++i;
            continue;
        }
        const Utf8Sequence sequence = utf8_sequence_at(s, i);
        // Only one byte is passed over, so the next one gets its own chance to start a sequence.
        // The bytes E2 82 41 give U+FFFD, U+FFFD and 'A', not one mark that swallows the letter.
        if (sequence.length == 0) {
            *to++ = U'\uFFFD';
            ++i;
            continue;
        }
        *to++ = sequence.code_point;
        i += sequence.length;
    }
    // This can only shrink the string, since every turn of the loop consumes at least one byte for
    // the one code point it writes.
    out.resize(static_cast<size_t>(to - out.data()));
}

// The UTF-8 bytes of `c` written at `to` (four at most), U+FFFD for a code point UTF-8
// cannot carry; the end of the bytes is returned.
static char* write_utf8(char* to, char32_t c) {
    // Replaced before the length is chosen, so a lone surrogate goes through the three-byte branch
    // and comes out as EF BF BD.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // The lead byte carries the length and the top bits, each later byte six more bits. U+20AC
    // takes the third branch: 0xE0 | 2, 0x80 | 2, 0x80 | 0x2C, which is E2 82 AC.
    if (c < 0x80) {
        *to++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return to;
}

std::string u32_to_utf8(std::u32string_view text) {
    std::string out;
    append_utf8(out, text);
    return out;
}

void append_utf8(std::string& out, std::u32string_view text) {
    // Runs of ASCII, nearly all of a program's text, are written in place.
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        size_t run = i;
        while (run < n && text[run] < 0x80) ++run;
        if (run > i) {
            const size_t at = out.size();
            // The string grows once for the whole run instead of once per character.
            out.resize(at + (run - i));
            char* to = out.data() + at;
            for (size_t k = i; k < run; ++k) *to++ = static_cast<char>(text[k]);
            i = run;
        }
        // The run may have reached the end of the text. Otherwise exactly one character beyond
        // ASCII is encoded here, and the outer loop looks for the next run.
        if (i < n) {
            char bytes[4];
            out.append(bytes, write_utf8(bytes, text[i++]));
        }
    }
}

std::string u32_to_utf8(char32_t c) {
    char bytes[4];
    return std::string(bytes, write_utf8(bytes, c));
}

std::u32string ascii_u32(std::string_view ascii) {
    // Each byte is widened to one element without decoding, so the result is right for ASCII input
    // only.
    return std::u32string(ascii.begin(), ascii.end());
}

// The number text of `value` written at `out`, which has room for NUMBER_TEXT_CAPACITY
// characters (a sign, "0.000" and 17 digits at most, or an exponent form no longer); the
// end of the text is returned. Made in place, as PRINT and the listing write numbers often.
constexpr size_t NUMBER_TEXT_CAPACITY = 32;
static char* write_number_text(char* out, double value) {
    auto put = [&out](const char* text) {
        // The terminator is not copied; the returned end is what bounds the text.
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    };
    // Tested before the sign is written, so a NaN with its sign bit set is still plain "nan".
    if (std::isnan(value)) return put("nan");
    if (std::isinf(value)) return put(value > 0 ? "inf" : "-inf");
    // The sign bit is asked instead of `value < 0`, which is false for -0.0 and would lose its
    // minus.
    if (std::signbit(value)) *out++ = '-';
    const double mag = std::fabs(value);
    // The digits d1...dn of the magnitude 0.d1...dn x 10^k.
    char digits[24];
    // `n` counts the digits and `k` places the decimal point. The starting values serve zero: one
    // digit '0' with k = 1 comes out as "0.0".
    int n = 1;
    int k = 1;
    if (mag == 0.0) {
        digits[0] = '0';
    } else {
        // Scientific form gives the shortest round-trip digits as d1.d2...dn e+X or e-X.
        char sci[32];
        // For 1234.5 this writes "1.2345e+03": the digits become 12345 with n = 5, the exponent 3
        // gives k = 4, and the result is "1234.5".
        const char* end = std::to_chars(sci, sci + sizeof sci, mag, std::chars_format::scientific).ptr;
        const char* at = sci;
        n = 0;
        for (; *at != 'e'; ++at)
            if (*at != '.') digits[n++] = *at;
        while (n > 1 && digits[n - 1] == '0') --n;
        // `at` stands on the 'e'. A sign follows it in every case, so the exponent's digits start
        // two characters on.
        const bool negative = at[1] == '-';
        int exp10 = 0;
        for (at += 2; at != end; ++at) exp10 = exp10 * 10 + (*at - '0');
        // One more than the scientific exponent, because the point here stands before the first
        // digit, not after it.
        k = (negative ? -exp10 : exp10) + 1;
    }
    // The limits in practice: 0.0001 has k = -3 and stays positional, 0.00001 has k = -4 and
    // becomes "1e-05"; 1e15 has k = 16 and is written out, 1e16 has k = 17 and is not.
    if (-4 < k && k <= 16) {
        if (k <= 0) {
            *out++ = '0';
            *out++ = '.';
            // Zeros between the point and the first digit: 0.00012 has k = -3, so "0." is followed
            // by "000" and then "12".
            for (int z = 0; z < -k; ++z) *out++ = '0';
            std::memcpy(out, digits, static_cast<size_t>(n));
            return out + n;
        }
        // A whole number: its digits are filled up with zeros to the point and ".0" is added. 1500
        // has digits 15 and k = 4, giving "1500.0".
        if (k >= n) {
            std::memcpy(out, digits, static_cast<size_t>(n));
            out += n;
            for (int z = 0; z < k - n; ++z) *out++ = '0';
            *out++ = '.';
            *out++ = '0';
            return out;
        }
        // Here 1 <= k < n, so the point falls between two digits and neither part is empty.
        std::memcpy(out, digits, static_cast<size_t>(k));
        out += k;
        *out++ = '.';
        std::memcpy(out, digits + k, static_cast<size_t>(n - k));
        return out + (n - k);
    }
    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, static_cast<size_t>(n - 1));
        out += n - 1;
    }
    const int e = k - 1;
    *out++ = 'e';
    *out++ = e < 0 ? '-' : '+';
    const int magnitude = e < 0 ? -e : e;
    // The exponent has at least two digits, as in "1e-05"; a double's exponent needs three at
    // most, which fits the four characters allowed below.
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 4, magnitude).ptr;
}

std::string number_text(double value) {
    char text[NUMBER_TEXT_CAPACITY];
    return std::string(text, write_number_text(text, value));
}

std::u32string number_text_u32(double value) {
    std::u32string out;
    assign_number_text(out, value);
    return out;
}

void assign_number_text(std::u32string& out, double value) {
    char text[NUMBER_TEXT_CAPACITY];
    out.assign(text, write_number_text(text, value));
}

bool is_space_beyond_ascii(char32_t c) {
    // The category alone misses U+0085, a control character, and U+2028, a line separator; their
    // bidi classes let them in below. The no-break space U+00A0 is the opposite case, found by its
    // category.
    if (u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR) return true;
    UCharDirection d = u_charDirection(static_cast<UChar32>(c));
    return d == U_WHITE_SPACE_NEUTRAL || d == U_BLOCK_SEPARATOR || d == U_SEGMENT_SEPARATOR;
}

bool is_alpha(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UPPERCASE_LETTER:
        case U_LOWERCASE_LETTER:
        case U_TITLECASE_LETTER:
        case U_MODIFIER_LETTER:
        case U_OTHER_LETTER:
            return true;
        default:
            return false;
    }
}

bool is_decimal_beyond_ascii(char32_t c) {
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

bool is_digit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    // Wider than is_decimal: superscript two (U+00B2) passes here though it is no decimal digit.
    // The fraction U+00BD fails here and passes is_numeric.
    int nt = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE);
    return nt == U_NT_DECIMAL || nt == U_NT_DIGIT;
}

bool is_numeric(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool is_word_char(char32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    return is_alpha(c) || is_numeric(c);
}

int decimal_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    // ICU's digit value is asked only for category Nd, so a superscript two gives -1 while the
    // Arabic-Indic digit U+0663 gives 3.
    if (c < 0x80 || !is_decimal(c)) return -1;
    return u_charDigitValue(static_cast<UChar32>(c));
}

// Below U+0180 the full upper-case mapping of every character is its simple one (a single
// character), except for U+00DF and U+0149, which become two: Czech, Slovak and Spanish text
// needs no ICU string.
static bool simple_upper_case(std::u32string_view text) {
    for (char32_t c : text)
        if (c >= 0x180 || c == 0xDF || c == 0x149) return false;
    return true;
}

// Three ways, cheapest first: ASCII by arithmetic, upper-casing below U+0180 by table, and all
// else, including any lower-casing beyond ASCII, by an ICU string.
static std::u32string icu_case(std::u32string_view text, bool upper) {
    bool ascii = true;
    for (char32_t c : text)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    // The first two ways map one character to one character, so they can work on this copy in
    // place.
    std::u32string out(text);
    if (!ascii && upper && simple_upper_case(text)) {
        // ICU's simple mappings below U+0180, looked up once: the letters of Czech, Slovak
        // and Spanish text cost a table read each.
        static const auto* const below_0180 = [] {
            // Built under the once-only initialization of a local static, so threads may arrive
            // here together; the table is not freed and stays valid until the process ends.
            auto* table = new std::array<char32_t, 0x180>;
            for (char32_t c = 0; c < 0x180; ++c)
                (*table)[c] = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
            return table;
        }();
        // The index is in range because simple_upper_case has just found every character below
        // 0x180.
        for (auto& c : out) c = (*below_0180)[c];
        return out;
    }
    if (ascii) {
        for (auto& c : out) {
            if (upper && c >= 'a' && c <= 'z') c -= 32;
            if (!upper && c >= 'A' && c <= 'Z') c += 32;
        }
        return out;
    }
    // The root locale below keeps the result independent of the user's language; Turkish rules,
    // for one, would map 'i' differently.
    icu::UnicodeString u = icu::UnicodeString::fromUTF32(
        reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size()));
    if (upper)
        u.toUpper(icu::Locale::getRoot());
    else
        u.toLower(icu::Locale::getRoot());
    // Counted after the mapping, which can change the length: "Straße" has 6 code points,
    // "STRASSE" 7.
    out.assign(static_cast<size_t>(u.countChar32()), U'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = u.toUTF32(reinterpret_cast<UChar32*>(out.data()),
                            static_cast<int32_t>(out.size()), status);
    out.resize(static_cast<size_t>(len));
    return out;
}

std::u32string to_upper(std::u32string_view text) { return icu_case(text, true); }
std::u32string to_lower(std::u32string_view text) { return icu_case(text, false); }

std::u32string ascii_upper(std::u32string_view text) {
    std::u32string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z') c -= 32;
    return out;
}

std::u32string strip(std::u32string_view text) {
    // For text of white space alone `b` runs up to `e`, the second loop stops at once and the
    // result is empty.
    size_t b = 0, e = text.size();
    while (b < e && is_space(text[b])) ++b;
    while (e > b && is_space(text[e - 1])) --e;
    return std::u32string(text.substr(b, e - b));
}

// Decoded first so that white space beyond ASCII counts as blank. A malformed byte becomes U+FFFD,
// which is not white space, so such text is not blank.
bool is_blank(std::string_view utf8_text) { return strip(utf8_to_u32(utf8_text)).empty(); }


}  // namespace vornix
