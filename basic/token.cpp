#include "basic/token.h"

#include <unordered_map>

#include "basic/value_conversions.h"
#include "common/text.h"

namespace vornix {
namespace {

Word word_of(const std::u32string& upper) {
    static const std::unordered_map<std::u32string, Word> words = {
        {U"+", Word::Plus}, {U"-", Word::Minus}, {U"*", Word::Times}, {U"/", Word::Divide},
        {U"^", Word::Power}, {U"%", Word::Percent}, {U"(", Word::Open}, {U")", Word::Close},
        {U",", Word::Comma}, {U"=", Word::Equal}, {U"<", Word::Less}, {U">", Word::Greater},
        {U"<=", Word::LessEqual}, {U">=", Word::GreaterEqual}, {U"<>", Word::NotEqual},
        {U"AND", Word::And}, {U"OR", Word::Or}, {U"NOT", Word::Not}, {U"FN", Word::Fn},
        {U"PI", Word::Pi}, {U"EU", Word::Eu},
        {U"TIME$", Word::TimeS}, {U"DATE$", Word::DateS}, {U"KEY$", Word::KeyS}, {U"POS", Word::Pos},
        {U"XPOS", Word::XPos}, {U"YPOS", Word::YPos}, {U"TIC", Word::Tic}, {U"TIF", Word::Tif},
        {U"LEN", Word::Len}, {U"INT", Word::Int}, {U"PEEK", Word::Peek}, {U"PEEK$", Word::PeekS},
        {U"INP", Word::Inp}, {U"INP$", Word::InpS}, {U"LEFT$", Word::LeftS}, {U"RIGHT$", Word::RightS},
        {U"MID$", Word::MidS}, {U"ASC", Word::Asc}, {U"CHR$", Word::ChrS}, {U"VAL", Word::Val},
        {U"STR$", Word::StrS}, {U"ABS", Word::Abs}, {U"ATN", Word::Atn}, {U"COS", Word::Cos},
        {U"SIN", Word::Sin}, {U"TAN", Word::Tan}, {U"DEG", Word::Deg}, {U"RAD", Word::Rad},
        {U"EXP", Word::Exp}, {U"LOG", Word::Log}, {U"LDE", Word::Lde}, {U"SGN", Word::Sgn},
        {U"SQR", Word::Sqr}, {U"DEC", Word::Dec}, {U"HEX$", Word::HexS}, {U"RND", Word::Rnd},
        {U"DVM", Word::Dvm}, {U"LGD", Word::Lgd}, {U"TEC", Word::Tec}, {U"TEF", Word::Tef},
    };
    if (upper.empty() || upper.size() > 6) return Word::Other;
    auto found = words.find(upper);
    return found == words.end() ? Word::Other : found->second;
}

// Whether the text can read as a number at all: its first character after white space
// starts a number, inf, infinity or nan.
bool may_be_number(const std::u32string& text) {
    for (char32_t c : text) {
        if (is_space(c)) continue;
        return c == U'+' || c == U'-' || c == U'.' || c == U'i' || c == U'I' || c == U'n' || c == U'N' ||
               decimal_value(c) >= 0;
    }
    return false;
}

}  // namespace

Token::Token(std::u32string text) : text_(std::move(text)), upper_(to_upper(text_)) {
    word_ = word_of(upper_);
    padded_ = !text_.empty() && (is_space(text_.front()) || is_space(text_.back()));
    if (word_ == Word::Other && may_be_number(text_)) {
        if (auto number = try_read_number(text_)) {
            has_number_ = true;
            real_ = *number;
        }
    }
}

Token::Token(const char32_t* text) : Token(std::u32string(text)) {}

Token Token::integer(BigInt value) {
    Token t;
    t.kind_ = Kind::Integer;
    t.integer_ = std::move(value);
    bool overflow = false;
    t.real_ = t.integer_.to_double(&overflow);
    t.has_number_ = !overflow;
    return t;
}

Token Token::real(double value) {
    Token t;
    t.kind_ = Kind::Double;
    t.real_ = value;
    t.has_number_ = true;
    return t;
}

double Token::numeric_value() const {
    switch (kind_) {
        case Kind::Integer:
            return has_number_ ? real_ : integer_.to_double();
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
