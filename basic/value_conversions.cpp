/*
 * Converts between the language's values and their texts, and compares values of mixed type. The
 * strict readers trim white space, collect digits as ASCII through one scanner and reject text
 * left over; VAL instead cuts out the longest numeric start and gives that to the strict reader.
 * On the way out, whole numbers are written digit by digit when they fit 64 bits and through
 * BigInt when larger, and other numbers use the general number text. Optional results mean "not a
 * number", while the readers that must deliver a value throw.
 */
#include "basic/value_conversions.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "basic/errors.h"
#include "basic/operators.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

std::string utf8(std::u32string_view text) { return u32_to_utf8(text); }

// Digits of any script (as the number reading of the machine's host language accepts
// them), with single underscores between two digits, appended to `out` as ASCII.
// Returns the number of digits read.
size_t scan_digits(std::u32string_view s, size_t& pos, std::string& out, bool hex = false,
                   bool underscore_first = false) {
    // On return pos stands on the first character not taken, which is how callers notice trailing
    // text.
    size_t count = 0;
    while (pos < s.size()) {
        char32_t c = s[pos];
        int d = decimal_value(c);
        if (d < 0 && hex) {
            if (c >= U'a' && c <= U'f') d = static_cast<int>(c - U'a') + 10;
            if (c >= U'A' && c <= U'F') d = static_cast<int>(c - U'A') + 10;
        }
        if (d >= 0) {
            out.push_back("0123456789abcdef"[d]);
            ++count;
            ++pos;
            continue;
        }
        // An underscore only between two digits (or, for hex after a prefix, before one).
        if (c == U'_' && (count > 0 || underscore_first) && pos + 1 < s.size()) {
            char32_t n = s[pos + 1];
            bool next_digit = decimal_value(n) >= 0 ||
                              (hex && ((n >= U'a' && n <= U'f') || (n >= U'A' && n <= U'F')));
            if (next_digit) {
                // Skips the underscore alone and leaves the digit to the next round: "1_000" gives
                // "1000", while "1__0" stops after the 1.
                ++pos;
                underscore_first = false;
                continue;
            }
        }
        break;
    }
    return count;
}

std::u32string ascii_lower(std::u32string_view s) {
    std::u32string out(s);
    for (auto& c : out)
        if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    return out;
}

[[noreturn]] void throw_number_error(std::u32string_view text) {
    throw ValueError(format_message(_("Cannot convert '%s' to a number."), {utf8(text)}));
}

}  // namespace

double to_double_checked(const BigInt& value) {
    bool overflow = false;
    double d = value.to_double(&overflow);
    if (overflow) throw OverflowError(_("Integer too large to convert to a number."));
    return d;
}

std::u32string value_text(const Value& value) {
    if (is_string(value)) return std::get<std::u32string>(value);
    return number_text_u32(std::get<double>(value));
}

// A text is true unless it is empty, so "0" is true as a text.
bool value_truth(const Value& value) {
    if (is_string(value)) return !std::get<std::u32string>(value).empty();
    return number_truth(std::get<double>(value));
}

// Checks the syntax itself and gives strtod only an ASCII rewrite, so forms strtod would also
// take, such as hexadecimal, are refused here.
std::optional<double> try_read_number(std::u32string_view text) {
    std::u32string s = strip(text);
    size_t pos = 0;
    std::string ascii;
    // A plus is dropped; a minus goes into the buffer, where the infinity case below looks for it.
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) {
        if (s[pos] == U'-') ascii.push_back('-');
        ++pos;
    }
    std::u32string word = ascii_lower(std::u32string_view(s).substr(pos));
    if (word == U"inf" || word == U"infinity") {
        double inf = std::numeric_limits<double>::infinity();
        return ascii == "-" ? -inf : inf;
    }
    if (word == U"nan") return std::numeric_limits<double>::quiet_NaN();

    size_t digits = scan_digits(s, pos, ascii);
    if (pos < s.size() && s[pos] == U'.') {
        ascii.push_back('.');
        ++pos;
        digits += scan_digits(s, pos, ascii);
    }
    // Digits on both sides of the point are counted together: "5." and ".5" pass, "." does not.
    if (digits == 0) return std::nullopt;
    if (pos < s.size() && (s[pos] == U'e' || s[pos] == U'E')) {
        ascii.push_back('e');
        ++pos;
        if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) {
            ascii.push_back(static_cast<char>(s[pos]));
            ++pos;
        }
        // An exponent mark needs digits, so "1e" and "1e+" are no numbers at all; val_of_text
        // would read 1 from them.
        if (scan_digits(s, pos, ascii) == 0) return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;
    // The text is plain ASCII digits now; strtod rounds correctly, gives infinity past the
    // largest double and zero or a subnormal below the smallest. LC_NUMERIC is never set.
    errno = 0;
    return std::strtod(ascii.c_str(), nullptr);
}

double read_number(const Value& value) {
    if (!is_string(value)) return std::get<double>(value);
    const auto& text = std::get<std::u32string>(value);
    if (auto d = try_read_number(text)) return *d;
    throw_number_error(text);
}

// Stricter with texts than read_number: "3.0" and "1e3" throw here, because anything after the
// digits is refused.
BigInt read_integer(const Value& value) {
    if (!is_string(value)) {
        double x = std::get<double>(value);
        raise_if_refused(whole_number_refusal(x));
        return BigInt::from_double(x);
    }
    const auto& text = std::get<std::u32string>(value);
    std::u32string s = strip(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) negative = s[pos++] == U'-';
    std::string ascii;
    if (scan_digits(s, pos, ascii) == 0 || pos != s.size())
        throw ValueError(format_message(_("Invalid whole number: '%s'"), {utf8(text)}));
    // The scan above guarantees at least one digit and nothing but decimal digits, which the
    // dereference counts on.
    return *BigInt::from_digits(ascii, 10, negative);
}

BigInt read_hex(std::u32string_view text) {
    std::u32string s = strip(text);
    size_t pos = 0;
    bool negative = false;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) negative = s[pos++] == U'-';
    bool prefix = false;
    // With "-0x1F" the sign moves pos to 1 and the prefix to 3; the digits "1f" then give -31. A
    // bare "0x" has no digits left and throws.
    if (pos + 1 < s.size() && s[pos] == U'0' && (s[pos + 1] == U'x' || s[pos + 1] == U'X')) {
        pos += 2;
        prefix = true;
    }
    std::string ascii;
    if (scan_digits(s, pos, ascii, true, prefix) == 0 || pos != s.size())
        throw ValueError(format_message(_("Invalid hexadecimal number: '%s'"), {utf8(text)}));
    return *BigInt::from_digits(ascii, 16, negative);
}

// Writes sign and magnitude, not two's complement: -16 gives "-10".
std::u32string hex_text(const BigInt& value) {
    std::u32string digits = ascii_u32(value.magnitude_hex());
    return value.is_negative() ? U"-" + digits : digits;
}

namespace {

// The decimal digits of a whole number, "-" before a negative one and a blank before the
// rest when `blank`, written over `out`.
void write_whole_digits(int64_t whole, bool blank, std::u32string& out) {
    // Filled from the back, since the digits come out lowest first. The longest result is 19
    // digits, a sign and a blank, 21 characters.
    char32_t text[24];
    char32_t* const end = text + sizeof text / sizeof text[0];
    char32_t* first = end;
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    uint64_t magnitude = whole < 0 ? uint64_t{0} - static_cast<uint64_t>(whole) : static_cast<uint64_t>(whole);
    // The body runs before the test so that zero still writes one digit.
    do {
        *--first = static_cast<char32_t>(U'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (whole < 0) *--first = U'-';
    if (blank) *--first = U' ';
    out.assign(first, static_cast<size_t>(end - first));
}

// The whole number a double holds exactly, when its magnitude is below the limit.
std::optional<int64_t> exact_whole(double value, double limit) {
    // Written as a negation so that NaN is turned away too. It must precede the cast, which is
    // undefined for values outside the 64-bit range.
    if (!(std::fabs(value) < limit)) return std::nullopt;
    const auto whole = static_cast<int64_t>(value);
    // The cast drops a fraction, so 2.5 comes back as 2 and is refused.
    if (static_cast<double>(whole) != value) return std::nullopt;
    return whole;
}

// Below this magnitude a whole double converts to a 64-bit integer exactly.
constexpr double WHOLE_INT64_LIMIT = 9.2e18;

}  // namespace

std::u32string slice_text(std::u32string_view text, std::optional<int64_t> a, std::optional<int64_t> b) {
    return std::u32string(slice_piece(text.size(), a, b).of(text));
}

void cut_to_piece(std::u32string& text, TextPiece piece) {
    // The end is cut first because piece.last counts from the original start: "hello" with 1 to 3
    // becomes "hel", then "el".
    text.resize(piece.last);
    text.erase(0, piece.first);
}

void slice_text_in_place(std::u32string& text, std::optional<int64_t> a, std::optional<int64_t> b) {
    cut_to_piece(text, slice_piece(text.size(), a, b));
}

std::u32string whole_or_number_text(double value) {
    // Infinity equals its own truncation, so only the finite test keeps it from the BigInt
    // conversion.
    if (std::isfinite(value) && value == std::trunc(value)) {
        if (const std::optional<int64_t> whole = exact_whole(value, WHOLE_INT64_LIMIT)) {
            std::u32string text;
            write_whole_digits(*whole, false, text);
            return text;
        }
        return ascii_u32(BigInt::from_double(value).to_string());
    }
    return number_text_u32(value);
}

std::u32string str_function(const Value& value) {
    if (is_string(value)) return std::get<std::u32string>(value);
    std::u32string text;
    write_str_of_number(std::get<double>(value), text);
    return text;
}

void write_str_of_number(double x, std::u32string& out) {
    if (const std::optional<int64_t> whole = exact_whole(x, WHOLE_INT64_LIMIT)) {
        write_whole_digits(*whole, x >= 0, out);
        return;
    }
    const std::u32string text = whole_or_number_text(x);
    out.clear();
    // Takes the place of the sign: 0.5 gets a blank, a negative number has its "-", and NaN fails
    // the test and gets neither.
    if (x >= 0) out.push_back(U' ');
    out.append(text);
}

bool compare_sides(const ComparedSide& a, const ComparedSide& b, Word op) {
    if (a.is_text && b.is_text) return compare_ordered(a.text, b.text, op);
    if (!a.is_text && !b.is_text) return compare_ordered(a.number, b.number, op);
    // A number and a text: as numbers when the text reads as one.
    const std::u32string_view text = a.is_text ? a.text : b.text;
    if (auto number = try_read_number(text)) {
        // Each number stays on its own side, as swapping them would reverse "<" and ">".
        const double x = a.is_text ? *number : a.number;
        const double y = b.is_text ? *number : b.number;
        return compare_ordered(x, y, op);
    }
    // A text that reads as no number is unequal to every number; for the order operators the
    // number is turned into text, so 5 against "abc" compares "5" with "abc".
    if (op == Word::Equal) return false;
    if (op == Word::NotEqual) return true;
    const std::u32string number_text = whole_or_number_text(a.is_text ? b.number : a.number);
    return a.is_text ? compare_ordered(text, std::u32string_view(number_text), op)
                     : compare_ordered(std::u32string_view(number_text), text, op);
}

double val_function(const Value& value) {
    if (const auto* text = std::get_if<std::u32string>(&value)) return val_of_text(*text);
    return val_of_text(value_text(value));
}

// Never refuses a text: "12abc" gives 12 and "abc" gives 0. Unlike try_read_number it stops at an
// underscore, so "1_000" gives 1, and "inf" gives 0.
double val_of_text(std::u32string_view text) {
    // Blanks are removed everywhere, so "1 2" reads as 12; other white space stays and ends the
    // number.
    std::u32string s;
    for (char32_t c : text)
        if (c != U' ') s.push_back(c);
    auto is_digit_at = [&s](size_t i) { return i < s.size() && decimal_value(s[i]) >= 0; };
    size_t pos = 0;
    if (pos < s.size() && (s[pos] == U'+' || s[pos] == U'-')) ++pos;
    if (is_digit_at(pos)) {
        while (is_digit_at(pos)) ++pos;
        if (pos < s.size() && s[pos] == U'.') {
            ++pos;
            while (is_digit_at(pos)) ++pos;
        }
    } else if (pos < s.size() && s[pos] == U'.' && is_digit_at(pos + 1)) {
        ++pos;
        while (is_digit_at(pos)) ++pos;
    } else {
        return 0.0;
    }
    if (pos < s.size() && (s[pos] == U'e' || s[pos] == U'E')) {
        // Looks ahead with a separate index and moves pos only once a digit is found, so "2E+"
        // keeps just the 2.
        size_t e = pos + 1;
        if (e < s.size() && (s[e] == U'+' || s[e] == U'-')) ++e;
        if (is_digit_at(e)) {
            while (is_digit_at(e)) ++e;
            pos = e;
        }
    }
    return try_read_number(std::u32string_view(s).substr(0, pos)).value_or(0.0);
}

}  // namespace vornix
