#include "basic/token.h"

#include "common/text.h"

namespace vornix {

Token::Token(std::u32string text) : text_(std::move(text)), upper_(to_upper(text_)) {}

Token::Token(const char32_t* text) : Token(std::u32string(text)) {}

Token Token::integer(BigInt value) {
    Token t;
    t.kind_ = Kind::Integer;
    t.integer_ = std::move(value);
    return t;
}

Token Token::real(double value) {
    Token t;
    t.kind_ = Kind::Double;
    t.real_ = value;
    return t;
}

double Token::numeric_value() const {
    switch (kind_) {
        case Kind::Integer:
            return integer_.to_double();
        case Kind::Double:
            return real_;
        default:
            return 0.0;
    }
}

std::u32string Token::to_text() const {
    switch (kind_) {
        case Kind::Integer:
            return ascii_u32(integer_.to_string());
        case Kind::Double:
            return number_text_u32(real_);
        default:
            return text_;
    }
}

bool Token::operator==(const Token& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::Integer:
            return integer_ == other.integer_;
        case Kind::Double:
            return real_ == other.real_;
        default:
            return text_ == other.text_;
    }
}

std::vector<TokenLine> split_tokens(std::span<const Token> tokens, std::u32string_view delimiter,
                                    bool outside_parentheses, int* final_depth) {
    std::vector<TokenLine> pieces;
    TokenLine current;
    int depth = 0;
    for (const Token& token : tokens) {
        if (outside_parentheses && token.is_text()) {
            if (token.text() == U"(") ++depth;
            else if (token.text() == U")") --depth;
        }
        if (token.is_text() && token.text() == delimiter && depth == 0) {
            if (!current.empty()) pieces.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(token);
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    if (final_depth) *final_depth = depth;
    return pieces;
}

}  // namespace vornix
