// The conversions between numbers and text that the evaluator, the built-in functions and
// the statements share.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "basic/variables.h"
#include "basic/bigint.h"

namespace vornix {

// A text is itself, a number its number text ("5.0").
std::u32string value_text(const Value& value);
// Truth of a value: a number unless zero (not-a-number is true), a text unless empty.
bool value_truth(const Value& value);

// An integer as a double; OverflowError beyond the largest double.
double to_double_checked(const BigInt& value);
// Number reading of a text: stripped, then a decimal number (sign, digits with an optional
// point, optional exponent; single underscores between digits) or inf, infinity, nan in any
// case with an optional sign. Nothing for any other text.
std::optional<double> try_read_number(std::u32string_view text);
// Number reading of a value: a number as it is; a text that does not read is a ValueError.
double read_number(const Value& value);
// Integer reading: a double truncated toward zero (infinity OverflowError, not-a-number
// ValueError); a text stripped and read as an optional sign and decimal digits (single
// underscores between digits), else ValueError.
BigInt read_integer(const Value& value);
// read_integer(value).saturated_int64(), as array indices take it; a number that fits 64
// bits skips the big integer (index_within_64_bits, which gives nothing for the others and
// for not-a-number).
inline std::optional<int64_t> index_within_64_bits(double number) {
    // Within 64 bits the conversion cuts toward zero, as integer reading does.
    if (std::fabs(number) < 9.2e18) return static_cast<int64_t>(number);
    return std::nullopt;
}
inline int64_t integer_index(double number) {
    if (const std::optional<int64_t> whole = index_within_64_bits(number)) return *whole;
    return read_integer(Value(number)).saturated_int64();
}
inline int64_t integer_index(const Value& value) {
    if (const double* number = std::get_if<double>(&value)) return integer_index(*number);
    return read_integer(value).saturated_int64();
}
// The index as the program gave it when integer_index held it at the edge of 64 bits.
inline std::optional<WrittenIndex> written_index(size_t position, int64_t held, const Value& value) {
    if (held != std::numeric_limits<int64_t>::min() && held != std::numeric_limits<int64_t>::max())
        return std::nullopt;
    BigInt given = read_integer(value);
    if (given.fits_int64()) return std::nullopt;
    return WrittenIndex{position, given.to_string()};
}
// Hexadecimal reading: stripped, optional sign, optional 0x prefix, hexadecimal digits
// (single underscores between digits and after the prefix), else ValueError.
BigInt read_hex(std::u32string_view text);
// Hex text of a whole number: upper-case digits, no prefix, no leading zeros. A negative
// number gives "-" and the hex text of its magnitude.
std::u32string hex_text(const BigInt& value);
// The positions [first, last) of a piece of a text; first == last when it is empty.
struct TextPiece {
    size_t first = 0;
    size_t last = 0;
    std::u32string_view of(std::u32string_view text) const { return text.substr(first, last - first); }
};
// The piece of a text of `length` characters from a (included) to b (excluded): negative
// positions count from the end, both are clamped to 0..length; a missing a means 0, a
// missing b the length.
inline TextPiece slice_piece(size_t length, std::optional<int64_t> a, std::optional<int64_t> b) {
    const auto size = static_cast<int64_t>(length);
    auto place = [size](std::optional<int64_t> p, int64_t missing) {
        if (!p) return missing;
        const int64_t v = *p < 0 ? *p + size : *p;
        return v < 0 ? 0 : (v > size ? size : v);
    };
    const int64_t from = place(a, 0);
    const int64_t to = place(b, size);
    if (to <= from) return {};
    return {static_cast<size_t>(from), static_cast<size_t>(to)};
}
// That piece of `text`, copied.
std::u32string slice_text(std::u32string_view text, std::optional<int64_t> a, std::optional<int64_t> b);
// The piece made of `text` itself, without a copy.
void cut_to_piece(std::u32string& text, TextPiece piece);
void slice_text_in_place(std::u32string& text, std::optional<int64_t> a, std::optional<int64_t> b);
// STR$: a whole number in all its digits, any other number as its number text; a blank in
// front of numbers 0 and above (and +inf); a text unchanged.
std::u32string str_function(const Value& value);
// STR$ of a number written over `out`, in its storage where it is large enough.
void write_str_of_number(double value, std::u32string& out);
// VAL: the number at the start of the text once every blank is removed, else 0.
double val_function(const Value& value);
double val_of_text(std::u32string_view text);
// One side of a comparison: a number, or a text where it is held.
struct ComparedSide {
    bool is_text = false;
    double number = 0.0;
    std::u32string_view text;
};
// The comparison `op` (Word::Equal to Word::GreaterEqual) of a condition: two texts by their
// characters, two numbers by value; a number and a text as numbers when the text reads as
// one, else "=" is false, "<>" true, and the others compare the number's text
// (whole_or_number_text) with the text.
bool compare_sides(const ComparedSide& a, const ComparedSide& b, Word op);
// A double with no fractional part as all its decimal digits ("5", "-12"), any other
// double as its number text.
std::u32string whole_or_number_text(double value);

}  // namespace vornix
