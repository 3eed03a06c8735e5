#include "basic/token.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>
#include <utility>

#include "basic/token_tables.h"
#include "basic/value_conversions.h"
#include "common/text.h"

namespace vornix {
namespace {

// A word of the language: its meaning to the evaluators, its code in the tokenised
// format, and the spelling every token of the word written in capitals shares.
struct KnownWord {
    Word word = Word::Other;
    unsigned char code = 0;
    Token::SpellingRef spelling;
};

struct KnownWords {
    std::unordered_map<std::u32string_view, KnownWord, ShortTextHash> by_upper;  // keys view the spellings
    size_t longest = 0;
};

// Built on first use from constant data only (no table of another file), so that it is
// ready whenever the first token is made; never destroyed, as tokens may outlive main.
const KnownWords& known_words() {
    static const KnownWords* const table = [] {
        auto* known = new KnownWords;
        auto entry = [known](const char* ascii) -> KnownWord& {
            std::u32string text = ascii_u32(ascii);
            auto found = known->by_upper.find(text);
            if (found != known->by_upper.end()) return found->second;
            auto* spelling = new Token::Spelling;
            Token::SpellingRef held(spelling);
            spelling->text = std::move(text);
            known->longest = std::max(known->longest, spelling->text.size());
            const std::u32string_view key = spelling->text;
            return known->by_upper.emplace(key, KnownWord{Word::Other, 0, std::move(held)}).first->second;
        };
        static const std::pair<const char*, Word> words[] = {
            {"+", Word::Plus}, {"-", Word::Minus}, {"*", Word::Times}, {"/", Word::Divide},
            {"^", Word::Power}, {"%", Word::Percent}, {"(", Word::Open}, {")", Word::Close},
            {",", Word::Comma}, {"=", Word::Equal}, {"<", Word::Less}, {">", Word::Greater},
            {"<=", Word::LessEqual}, {">=", Word::GreaterEqual}, {"<>", Word::NotEqual},
            {"AND", Word::And}, {"OR", Word::Or}, {"NOT", Word::Not}, {"FN", Word::Fn},
            {"PI", Word::Pi}, {"EU", Word::Eu},
            {"TIME$", Word::TimeS}, {"DATE$", Word::DateS}, {"KEY$", Word::KeyS}, {"POS", Word::Pos},
            {"XPOS", Word::XPos}, {"YPOS", Word::YPos}, {"TIC", Word::Tic}, {"TIF", Word::Tif},
            {"LEN", Word::Len}, {"INT", Word::Int}, {"PEEK", Word::Peek}, {"PEEK$", Word::PeekS},
            {"INP", Word::Inp}, {"INP$", Word::InpS}, {"LEFT$", Word::LeftS}, {"RIGHT$", Word::RightS},
            {"MID$", Word::MidS}, {"ASC", Word::Asc}, {"CHR$", Word::ChrS}, {"VAL", Word::Val},
            {"STR$", Word::StrS}, {"ABS", Word::Abs}, {"ATN", Word::Atn}, {"COS", Word::Cos},
            {"SIN", Word::Sin}, {"TAN", Word::Tan}, {"DEG", Word::Deg}, {"RAD", Word::Rad},
            {"EXP", Word::Exp}, {"LOG", Word::Log}, {"LDE", Word::Lde}, {"SGN", Word::Sgn},
            {"SQR", Word::Sqr}, {"DEC", Word::Dec}, {"HEX$", Word::HexS}, {"RND", Word::Rnd},
            {"DVM", Word::Dvm}, {"LGD", Word::Lgd}, {"TEC", Word::Tec}, {"TEF", Word::Tef},
        };
        for (const auto& [ascii, word] : words) entry(ascii).word = word;
        for (int code = FIRST_TOKEN_CODE; code <= LAST_TOKEN_CODE; ++code)
            entry(STANDARD_TOKENS[code - FIRST_TOKEN_CODE]).code = static_cast<unsigned char>(code);
        // Separators that every line has many of, and the one statement word without a code.
        for (const char* other : {":", ";", "?", "$", "RANDOMIZE"}) entry(other);
        return known;
    }();
    return *table;
}

const KnownWord* find_known_word(std::u32string_view upper) {
    const KnownWords& known = known_words();
    if (upper.size() > known.longest) return nullptr;
    auto found = known.by_upper.find(upper);
    return found == known.by_upper.end() ? nullptr : &found->second;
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

// The tokens of the short texts this thread made lately: the names, words and short
// literals a program repeats share one spelling, and their upper case and number are found
// once. Kept per thread, so that no lock is taken; bounded, and begun afresh when full
// (tokens made from it keep their spelling).
constexpr size_t LONGEST_REMEMBERED_TEXT = 16;
constexpr size_t MOST_REMEMBERED_TEXTS = 2048;

struct RecentTokens {
    std::unordered_map<std::u32string_view, Token, ShortTextHash> by_text;  // keys view the tokens' texts
};

RecentTokens& recent_tokens() {
    thread_local RecentTokens recent;
    return recent;
}

}  // namespace

Token::Token(std::u32string text) {
    if (text.empty() || take_recent(text)) return;
    make_from(std::move(text));
    remember();
}

Token::Token(std::u32string_view text) {
    if (text.empty() || take_recent(text)) return;
    make_from(std::u32string(text));
    remember();
}

bool Token::take_recent(std::u32string_view text) {
    // The separators and operators of a line are single ASCII characters, made once for all.
    // Never destroyed, as tokens copied from them may outlive main.
    if (text.size() == 1 && text[0] < 0x80) {
        static const auto* const single = [] {
            auto* made = new std::array<Token, 0x80>;
            for (char32_t c = 0; c < 0x80; ++c) (*made)[c].make_from(std::u32string(1, c));
            return made;
        }();
        *this = (*single)[text[0]];
        return true;
    }
    if (text.size() > LONGEST_REMEMBERED_TEXT) return false;
    auto& recent = recent_tokens().by_text;
    auto found = recent.find(text);
    if (found == recent.end()) return false;
    *this = found->second;
    return true;
}

void Token::remember() const {
    const std::u32string& text = spelling_->text;
    if (text.size() > LONGEST_REMEMBERED_TEXT) return;
    auto& recent = recent_tokens().by_text;
    if (recent.size() >= MOST_REMEMBERED_TEXTS) recent.clear();
    recent.emplace(std::u32string_view(text), *this);
}

void Token::make_from(std::u32string text) {
    // Most texts of a program are written in capitals already and need no copy of their own.
    bool ascii = true;
    bool has_lower = false;
    for (char32_t c : text) {
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        has_lower = has_lower || (c >= U'a' && c <= U'z');
    }
    std::u32string upper;
    bool own_upper = false;
    if (!ascii) {
        upper = to_upper(text);
        own_upper = upper != text;
    } else if (has_lower) {
        upper = ascii_upper(text);
        own_upper = true;
    }
    const KnownWord* known = find_known_word(own_upper ? upper : text);
    if (known) {
        known_ = true;
        word_ = known->word;
        keyword_code_ = known->code;
    }
    if (known && !own_upper) {
        spelling_ = known->spelling;
    } else {
        auto* spelling = new Spelling;
        spelling_ = SpellingRef(spelling);
        spelling->text = std::move(text);
        if (own_upper) spelling->upper = std::move(upper);
        spelling->has_own_upper = own_upper;
    }
    const std::u32string& own = spelling_->text;
    padded_ = is_space(own.front()) || is_space(own.back());
    // No word of the language reads as a number.
    if (!known_ && may_be_number(own)) {
        if (auto number = try_read_number(own)) {
            has_number_ = true;
            real_ = *number;
        }
    }
}

const Token& Token::of_keyword_code(int code) {
    // Never destroyed, as tokens copied from them may outlive main.
    static const auto* const tokens = [] {
        auto* made = new std::vector<Token>;
        for (int c = FIRST_TOKEN_CODE; c <= LAST_TOKEN_CODE; ++c)
            made->emplace_back(ascii_u32(STANDARD_TOKENS[c - FIRST_TOKEN_CODE]));
        return made;
    }();
    return (*tokens)[static_cast<size_t>(code - FIRST_TOKEN_CODE)];
}

const std::u32string& Token::empty_text() {
    static const std::u32string empty;
    return empty;
}

Token::Token(const char32_t* text) : Token(std::u32string(text)) {}

Token Token::integer(BigInt value) {
    Token t;
    t.kind_ = Kind::Integer;
    bool overflow = false;
    t.real_ = value.to_double(&overflow);
    constexpr int64_t EXACT_IN_DOUBLE = int64_t{1} << 53;
    if (!value.fits_int64() || value.as_int64() < -EXACT_IN_DOUBLE || value.as_int64() > EXACT_IN_DOUBLE) {
        auto* contents = new Spelling;
        t.spelling_ = SpellingRef(contents);
        contents->integer = std::move(value);
    }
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
            return has_number_ ? real_ : integer_value().to_double();
        case Kind::Double:
            return real_;
        default:
            return 0.0;
    }
}

std::u32string Token::to_text() const {
    switch (kind_) {
        case Kind::Integer:
            if (!spelling_) {
                std::u32string text;
                write_text(text);
                return text;
            }
            return ascii_u32(integer_value().to_string());
        case Kind::Double:
            return number_text_u32(real_);
        default:
            return text();
    }
}

void Token::write_text(std::u32string& out) const {
    if (kind_ == Kind::Integer && !spelling_) {
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(real_)).ptr;
        out.assign(digits, end);
    } else if (kind_ == Kind::Text) {
        out = text();
    } else if (kind_ == Kind::Double) {
        assign_number_text(out, real_);
    } else {
        out = to_text();
    }
}

bool Token::operator==(const Token& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
        case Kind::Integer:
            return integer_value() == other.integer_value();
        case Kind::Double:
            return real_ == other.real_;
        default:
            return spelling_ == other.spelling_ || text() == other.text();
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
