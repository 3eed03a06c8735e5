// One element of a program line: a keyword, operator, separator or name as text, a quoted
// string with its quotes, the text after REM, an integer or a double.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/bigint.h"

namespace vornix {

class Token {
public:
    enum class Kind : unsigned char { Text, Integer, Double };

    Token() = default;
    Token(std::u32string text);       // NOLINT(google-explicit-constructor)
    Token(const char32_t* text);      // NOLINT(google-explicit-constructor)
    static Token integer(BigInt value);
    static Token real(double value);

    Kind kind() const { return kind_; }
    bool is_text() const { return kind_ == Kind::Text; }
    bool is_integer() const { return kind_ == Kind::Integer; }
    bool is_double() const { return kind_ == Kind::Double; }
    bool is_number() const { return kind_ != Kind::Text; }

    // The token's own text (empty for numbers).
    const std::u32string& text() const { return text_; }
    // The text upper-cased with the full Unicode mapping, computed once (empty for numbers).
    const std::u32string& upper() const { return upper_; }
    const BigInt& integer_value() const { return integer_; }
    double double_value() const { return real_; }
    // A number token as a double: the double itself, or the integer's nearest double
    // (infinity for an integer beyond the largest double).
    double numeric_value() const;

    // The text of the token as the listing writes it: a string as itself, an integer in
    // decimal with "-" before a negative value, a double as its number text.
    std::u32string to_text() const;

    // Texts compare by text, integers by value, doubles by value; kinds never compare equal.
    bool operator==(const Token& other) const;

private:
    Kind kind_ = Kind::Text;
    std::u32string text_;
    std::u32string upper_;
    BigInt integer_;
    double real_ = 0.0;
};

using TokenLine = std::vector<Token>;

// The pieces of `tokens` between the text tokens equal to `delimiter`, empty pieces dropped.
// With `outside_parentheses`, a delimiter cuts only at depth 0 of "(" and ")" tokens, and
// `final_depth`, when given, receives the depth after the last token (0 when they match).
std::vector<TokenLine> split_tokens(std::span<const Token> tokens, std::u32string_view delimiter,
                                    bool outside_parentheses = false, int* final_depth = nullptr);

}  // namespace vornix
