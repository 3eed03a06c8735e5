// One element of a program line: a keyword, operator, separator or name as text, a quoted
// string with its quotes, the text after REM, an integer or a double.
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "basic/bigint.h"

namespace vornix {

// What a text token is to the evaluators, found once when the token is made from its
// upper-cased text: an operator or punctuation, a word of the conditions, a constant or a
// built-in function; Other for names, literals and everything else.
enum class Word : unsigned char {
    Other,
    Plus, Minus, Times, Divide, Power, Percent, Open, Close, Comma,
    Equal, Less, Greater, LessEqual, GreaterEqual, NotEqual,
    And, Or, Not, Fn,
    Pi, Eu,
    // Functions without an argument list.
    TimeS, DateS, KeyS, Pos, XPos, YPos, Tic, Tif,
    // Functions with an argument list, computed (from Len to Rnd) or not (the last four).
    Len, Int, Peek, PeekS, Inp, InpS, LeftS, RightS, MidS, Asc, ChrS, Val, StrS, Abs, Atn, Cos, Sin,
    Tan, Deg, Rad, Exp, Log, Lde, Sgn, Sqr, Dec, HexS, Rnd,
    Dvm, Lgd, Tec, Tef,
};
constexpr bool is_comparison(Word word) { return word >= Word::Equal && word <= Word::NotEqual; }
constexpr bool is_argumentless_function(Word word) { return word >= Word::TimeS && word <= Word::Tif; }
constexpr bool is_listed_function(Word word) { return word >= Word::Len && word <= Word::Tef; }
constexpr bool is_uncomputed_function(Word word) { return word >= Word::Dvm && word <= Word::Tef; }

class Token {
public:
    enum class Kind : unsigned char { Text, Integer, Double };

    Token() = default;
    Token(std::u32string text);       // NOLINT(google-explicit-constructor)
    Token(const char32_t* text);      // NOLINT(google-explicit-constructor)
    // The same token as made from the text, made without a copy of the text when the
    // thread made a token of the same text recently.
    explicit Token(std::u32string_view text);
    static Token integer(BigInt value);
    static Token real(double value);
    // The token of the keyword, function or operator with code `code` of the tokenised
    // format (FIRST_TOKEN_CODE..LAST_TOKEN_CODE), the same as made from its text.
    static const Token& of_keyword_code(int code);

    Kind kind() const { return kind_; }
    bool is_text() const { return kind_ == Kind::Text; }
    bool is_integer() const { return kind_ == Kind::Integer; }
    bool is_double() const { return kind_ == Kind::Double; }
    bool is_number() const { return kind_ != Kind::Text; }
    // The evaluators' meaning of a text token (Other for numbers).
    Word word() const { return word_; }
    bool is(Word word) const { return word_ == word; }
    // A text token with white space at either end.
    bool is_padded() const { return padded_; }
    // For a text token that reads as a number (as try_read_number reads a text), that number;
    // for an integer token its value when a double holds it; else nullptr.
    const double* read_number() const { return has_number_ ? &real_ : nullptr; }

    // Where the general evaluator last found the variable this token names, and in which
    // state of the map (KeySlot's rule). Kept by the one thread executing the program.
    struct Remembered {
        uint64_t generation = 0;
        void* place = nullptr;
    };
    Remembered& remembered() const { return remembered_; }

    // The token's own text (empty for numbers).
    const std::u32string& text() const { return spelling_ ? spelling_->text : empty_text(); }
    // The text upper-cased with the full Unicode mapping, computed once (empty for numbers).
    const std::u32string& upper() const {
        return spelling_ ? (spelling_->has_own_upper ? spelling_->upper : spelling_->text) : empty_text();
    }
    // The code of the tokenised format for the upper-cased text (0x80..0xEB), 0 when the
    // text is no keyword, operator or function of the format (and for numbers).
    int keyword_code() const { return keyword_code_; }
    // The upper-cased text is a word of the language: a keyword, operator, separator or
    // built-in name (every word of the token tables' categories is one).
    bool is_known_word() const { return known_; }
    // An integer token's value (0 for every other token).
    BigInt integer_value() const {
        if (kind_ != Kind::Integer) return BigInt(0);
        return spelling_ ? spelling_->integer : BigInt(static_cast<int64_t>(real_));
    }
    double double_value() const { return real_; }
    // A number token as a double: the double itself, or the integer's nearest double
    // (infinity for an integer beyond the largest double).
    double numeric_value() const;

    // The text of the token as the listing writes it: a string as itself, an integer in
    // decimal with "-" before a negative value, a double as its number text.
    std::u32string to_text() const;
    // The same text written over `out`, in its storage where it is large enough.
    void write_text(std::u32string& out) const;

    // Texts compare by text, integers by value, doubles by value; kinds never compare equal.
    bool operator==(const Token& other) const;

    // What every copy of a token shares (a program's tokens are copied for each run and each
    // edit): a text and its upper-case form, shared also by every token of a word of the
    // language, or the value of an integer beyond 64 bits. Immutable once made.
    struct Spelling {
        std::u32string text;
        std::u32string upper;        // only when it differs from text
        bool has_own_upper = false;
        BigInt integer;              // an integer token's value; its text is empty
        // How many SpellingRefs hold it; any thread may copy or drop a token.
        mutable std::atomic<uint32_t> holders{0};
    };

    // A counted reference to a spelling, deleted with its last holder: one pointer, where a
    // std::shared_ptr takes two, as a program holds thousands of tokens.
    class SpellingRef {
    public:
        SpellingRef() = default;
        // Holds `spelling`, which was made with new.
        explicit SpellingRef(const Spelling* spelling) : spelling_(spelling) { hold(); }
        SpellingRef(const SpellingRef& other) : spelling_(other.spelling_) { hold(); }
        SpellingRef(SpellingRef&& other) noexcept : spelling_(std::exchange(other.spelling_, nullptr)) {}
        SpellingRef& operator=(SpellingRef other) noexcept {
            std::swap(spelling_, other.spelling_);
            return *this;
        }
        ~SpellingRef() {
            if (spelling_ && spelling_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete spelling_;
        }

        const Spelling* operator->() const { return spelling_; }
        const Spelling& operator*() const { return *spelling_; }
        explicit operator bool() const { return spelling_ != nullptr; }
        bool operator==(const SpellingRef& other) const { return spelling_ == other.spelling_; }

    private:
        void hold() const {
            if (spelling_) spelling_->holders.fetch_add(1, std::memory_order_relaxed);
        }

        const Spelling* spelling_ = nullptr;
    };

private:
    static const std::u32string& empty_text();
    // Fills a token from a text that is not empty.
    void make_from(std::u32string text);
    // Takes the token this thread made of the same text lately; false when there is none.
    bool take_recent(std::u32string_view text);
    // Keeps the token for the next one made of its text.
    void remember() const;

    Kind kind_ = Kind::Text;
    Word word_ = Word::Other;
    bool padded_ = false;
    bool has_number_ = false;
    unsigned char keyword_code_ = 0;
    bool known_ = false;
    mutable Remembered remembered_;
    SpellingRef spelling_;  // none for the empty text and most numbers
    // The number; an integer token without a spelling of its own lies within +-2^53, where
    // the double holds it exactly (a program has thousands of tokens, each kept small).
    double real_ = 0.0;
};

using TokenLine = std::vector<Token>;

// The tokens moved into a vector of exactly their number, which a program keeps.
inline TokenLine copy_at_size(TokenLine& tokens) {
    return TokenLine(std::make_move_iterator(tokens.begin()), std::make_move_iterator(tokens.end()));
}

// A hash for the few characters of a word or name: a multiply-and-add over the characters
// spreads them well enough and costs less than hashing their bytes.
struct ShortTextHash {
    size_t operator()(std::u32string_view text) const {
        size_t hash = text.size();
        for (char32_t c : text) hash = hash * 131 + c;
        return hash;
    }
};

// The text is exactly the one character `c` (the writers and readers of program lines ask
// this of nearly every token).
inline bool is_one_char(std::u32string_view text, char32_t c) { return text.size() == 1 && text[0] == c; }

// The pieces of `tokens` between the text tokens equal to `delimiter`, empty pieces dropped.
// With `outside_parentheses`, a delimiter cuts only at depth 0 of "(" and ")" tokens, and
// `final_depth`, when given, receives the depth after the last token (0 when they match).
std::vector<TokenLine> split_tokens(std::span<const Token> tokens, std::u32string_view delimiter,
                                    bool outside_parentheses = false, int* final_depth = nullptr);

}  // namespace vornix
