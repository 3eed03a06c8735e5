#include "basic/line_bytes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#include "basic/program_line.h"
#include "basic/token_tables.h"
#include "basic/bigint.h"
#include "common/text.h"

namespace vornix {
namespace {

constexpr unsigned char REM_CODE = 0x8F;
constexpr unsigned char DATA_CODE = 0x84;
constexpr unsigned char QUOTE = 0x22;
constexpr unsigned char COLON = 0x3A;
constexpr unsigned char COMMA = 0x2C;
constexpr unsigned char SHORT_CONSTANT = 0x0E;
constexpr unsigned char INT_CONSTANT = 0x0F;
constexpr unsigned char FLOAT_CONSTANT = 0x1C;
constexpr unsigned char TAB_CODE = 0xAF;
constexpr unsigned char SPC_CODE = 0xB1;

// ---------------------------------------------------------------------------------------
// Encoding

// A double that number text writes in exponent form (|v| < 0.0001) written positionally
// instead, so that the decoder's number pattern reads the very same double back: the
// shortest round-trip digits keep their value wherever the point stands.
std::u32string positional_small_double(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string sign;
    if (!sci.empty() && sci[0] == '-') {
        sign = "-";
        sci.erase(0, 1);
    }
    size_t e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    int exponent = std::stoi(sci.substr(e + 1));
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits.push_back(c);
    // value = d1.d2... x 10^exponent with exponent <= -5 here.
    std::string text = sign + "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    return ascii_u32(text);
}

// Where the encoders make the text of a number: whole numbers of 64 bits in a buffer of
// their own, every other number as a string.
struct NumberText {
    char32_t digits[24];
    std::u32string text;
};

// What the encoders write for a token: a text as itself, an integer in decimal, a double
// of whole-number value as the digits of that whole number (10.0 gives 10, -0.0 gives 0).
// A number's text is made in `buffer`.
std::u32string_view encoding_text(const Token& tk, NumberText& buffer) {
    if (tk.is_text()) return tk.text();
    // A whole number within 64 bits: its decimal digits, "-" before a negative one.
    const auto digits_of = [&buffer](int64_t value) -> std::u32string_view {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const size_t length = static_cast<size_t>(end - digits);
        std::copy(digits, end, buffer.digits);
        return std::u32string_view(buffer.digits, length);
    };
    if (tk.is_integer()) {
        const BigInt value = tk.integer_value();
        if (value.fits_int64()) return digits_of(value.as_int64());
        buffer.text = tk.to_text();
        return buffer.text;
    }
    double v = tk.double_value();
    if (std::isfinite(v) && std::trunc(v) == v && std::fabs(v) < 9.2e18) return digits_of(static_cast<int64_t>(v));
    if (std::isfinite(v) && std::trunc(v) == v) buffer.text = ascii_u32(BigInt::from_double(v).to_string());
    else if (std::isfinite(v) && v != 0.0 && std::fabs(v) < 1e-4) buffer.text = positional_small_double(v);
    else tk.write_text(buffer.text);
    return buffer.text;
}

// The listing's blank rule between two written items, without its rules for empty and
// white-space items and for the blank after REM. `prev_text` is the previous item's text
// (empty for a number, whose listing text is never ":" or "("); `prev_token` gives the
// previous item as a token, asked for only before a "(".
template <typename PrevToken>
bool blank_rule(std::u32string_view prev_text, std::u32string_view s, PrevToken prev_token) {
    if (is_one_char(prev_text, U':') || is_one_char(prev_text, U'(')) return false;
    if (s.size() != 1) return true;
    if (s[0] == U';' || s[0] == U',' || s[0] == U':' || s[0] == U')') return false;
    if (s[0] == U'(' && is_written_before_bracket(prev_token())) return false;
    return true;
}

bool is_colon(const Token& t) { return t.is_text() && is_one_char(t.text(), U':'); }
bool is_comma(const Token& t) { return t.is_text() && is_one_char(t.text(), U','); }

bool is_word_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c == U'.' ||
           c == U'$' || c == U'_';
}

void encode_line(Bytes& out, const TokenLine& tokens, bool with_blanks) {
    bool rem_mode = false;
    const Token* prev = nullptr;
    // The DATA item written last, when it is the previous item; the blank rule reads it as
    // the token of its text.
    std::u32string data_item;
    bool after_data_item = false;
    NumberText number_text;
    // Whether the last bytes written are the text of a name or number: another one written
    // right after it would read back as one run ("A" "B" as "AB"), so even the encoder
    // without formatting blanks keeps one blank between them.
    bool after_word_text = false;
    auto blank_before = [&](std::u32string_view s) {
        const auto blank_after_previous = [&] {
            if (after_data_item) return blank_rule(data_item, s, [&] { return Token(data_item); });
            const std::u32string_view prev_text = prev->is_text() ? std::u32string_view(prev->text()) : std::u32string_view();
            return blank_rule(prev_text, s, [&]() -> const Token& { return *prev; });
        };
        if (with_blanks && (prev || after_data_item) && !rem_mode && blank_after_previous()) {
            out.push_back(0x20);
        } else if (!with_blanks && after_word_text && !rem_mode && !s.empty() && is_word_char(s.front()) &&
                   s.front() != U'$') {
            out.push_back(0x20);
        }
        after_word_text = false;
    };

    size_t i = 0;
    while (i < tokens.size()) {
        const Token& tk = tokens[i++];
        const std::u32string_view s = encoding_text(tk, number_text);
        blank_before(s);
        prev = &tk;
        after_data_item = false;
        if (rem_mode) {
            append_kamenicky_bytes(out, s);
            continue;
        }
        // A number is never a keyword, whatever its digits.
        const int code = tk.is_text() ? tk.keyword_code() : 0;
        if (code == REM_CODE) {
            out.push_back(REM_CODE);
            rem_mode = true;
            continue;
        }
        if (s.size() >= 2 && s.front() == U'"' && s.back() == U'"') {
            out.push_back(QUOTE);
            append_kamenicky_bytes(out, s.substr(1, s.size() - 2));
            out.push_back(QUOTE);
            continue;
        }
        if (code == 0) {
            append_kamenicky_bytes(out, s);
            after_word_text = !s.empty() && is_word_char(s.back());
            continue;
        }
        out.push_back(static_cast<unsigned char>(code));
        if (code != DATA_CODE) continue;

        // The machine reads the bytes after DATA, up to the next ":", as code-page text (a
        // keyword code there is a letter), so the items are written as text: each item's
        // tokens joined the way the DATA reader joins them ("-5", "1.5E-7", "\"A,B\"").
        // A ":" inside a string literal is part of that literal's token.
        std::u32string item;
        auto write_piece = [&](std::u32string piece) {
            blank_before(piece);
            append_kamenicky_bytes(out, piece);
            data_item = std::move(piece);
            after_data_item = true;
        };
        while (i < tokens.size() && !is_colon(tokens[i])) {
            const Token& t = tokens[i++];
            if (is_comma(t)) {
                if (!item.empty()) write_piece(std::move(item));
                item.clear();
                write_piece(U",");
            } else {
                item += t.to_text();
            }
        }
        if (!item.empty()) write_piece(std::move(item));
    }
}

// ---------------------------------------------------------------------------------------
// Decoding

bool is_separator(unsigned char b) {
    switch (b) {
        case 0x28: case 0x29: case 0x2A: case 0x2B: case 0x2C: case 0x2D: case 0x2F:
        case 0x3A: case 0x3B: case 0x3C: case 0x3D: case 0x3E:
            return true;
        default:
            return false;
    }
}

// The tokens of the line being decoded, kept by the thread from line to line, so that a
// line's tokens are collected without a vector of their own that grows as they come.
TokenLine& collected_tokens() {
    thread_local TokenLine collected;
    return collected;
}

// The text of the token being made, kept by the thread in the same way.
std::u32string& token_text() {
    thread_local std::u32string text;
    return text;
}

bool is_line_space(char32_t c) {
    return (c >= 9 && c <= 13) || (c >= 28 && c <= 32) || c == 0xA0;
}

// Whether a byte's code-page character is a line space: the decoder asks it of most bytes
// of a line, so the code page's table is read here rather than through a call.
bool is_line_space_byte(unsigned char byte) {
    return byte < 0x80 ? is_line_space(byte) : is_line_space(KAMENICKY_TO_UNICODE[byte - 0x80]);
}

// The code-page text of the bytes [begin, end) without the line spaces at either end, made
// in `text`.
std::u32string_view stripped_text(const Bytes& bytes, size_t begin, size_t end, std::u32string& text) {
    while (begin < end && is_line_space_byte(bytes[begin])) ++begin;
    while (end > begin && is_line_space_byte(bytes[end - 1])) --end;
    text.clear();
    append_kamenicky_text(text, bytes.data() + begin, bytes.data() + end);
    return text;
}

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The decimal digits of a run of hexadecimal digits. Line bytes may hold tens of thousands
// of them, so the conversion works on limbs of nine decimal digits, seven hex digits a pass.
std::string hex_to_decimal(std::string_view hex) {
    constexpr uint64_t LIMB = 1000000000;
    std::vector<uint64_t> limbs{0};  // least significant first
    for (size_t at = 0; at < hex.size(); at += 7) {
        std::string_view chunk = hex.substr(at, 7);
        uint64_t carry = std::stoull(std::string(chunk), nullptr, 16);
        unsigned shift = 4 * static_cast<unsigned>(chunk.size());
        for (auto& limb : limbs) {
            uint64_t cur = (limb << shift) + carry;
            limb = cur % LIMB;
            carry = cur / LIMB;
        }
        while (carry > 0) {
            limbs.push_back(carry % LIMB);
            carry /= LIMB;
        }
    }
    std::string dec = std::to_string(limbs.back());
    for (size_t k = limbs.size() - 1; k-- > 0;) {
        std::string part = std::to_string(limbs[k]);
        dec += std::string(9 - part.size(), '0') + part;
    }
    return dec;
}

std::optional<BigInt> hex_value(std::string_view hex, bool negative) {
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (hex.empty()) return std::nullopt;
    return BigInt::from_digits(hex_to_decimal(hex), 10, negative);
}

// Reads a decimal text the way the machine's number text is read back; a text too large
// for a double gives infinity and one too small gives zero.
double read_decimal(const std::string& text) {
    double value = 0.0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec == std::errc::result_out_of_range) {
        size_t point = text.find('.');
        std::string whole = text.substr(0, point);
        bool large = whole.find_first_not_of('0') != std::string::npos;
        return large ? HUGE_VAL : 0.0;
    }
    return value;
}

// The number pattern: digits, or digits (possibly none), one point and digits.
std::optional<Token> number_token(std::u32string_view text) {
    if (text.empty()) return std::nullopt;
    size_t point = std::u32string_view::npos;
    for (size_t k = 0; k < text.size(); ++k) {
        if (is_ascii_digit(text[k])) continue;
        if (text[k] == U'.' && point == std::u32string_view::npos) {
            point = k;
            continue;
        }
        return std::nullopt;
    }
    if (point == std::u32string_view::npos) {
        size_t nz = 0;
        while (nz < text.size() && text[nz] == U'0') ++nz;
        const std::u32string_view digits = text.substr(nz);
        if (digits.size() <= 18) {
            int64_t value = 0;
            for (char32_t c : digits) value = value * 10 + static_cast<int64_t>(c - U'0');
            return Token::integer(BigInt(value));
        }
        return Token::integer(*BigInt::from_digits(std::string(digits.begin(), digits.end()), 10));
    }
    if (point + 1 == text.size()) return std::nullopt;  // "1." has no digit after the point
    return Token::real(read_decimal(std::string(text.begin(), text.end())));
}

// The tokens of a run of statement text: the run cut at its blanks, each piece a number or a
// name, as the listing tokenizer cuts "A B" or "1 2". A run without inner blanks (nearly
// every run) is one token, as it always was.
void push_run_words(const Bytes& bytes, size_t begin, size_t end, TokenLine& out, std::u32string& text) {
    size_t at = begin;
    while (at < end) {
        while (at < end && is_line_space_byte(bytes[at])) ++at;
        size_t stop = at;
        while (stop < end && !is_line_space_byte(bytes[stop])) ++stop;
        if (stop == at) break;
        const std::u32string_view piece = stripped_text(bytes, at, stop, text);
        if (auto number = number_token(piece)) out.push_back(std::move(*number));
        else out.emplace_back(piece);
        at = stop;
    }
}

class LineDecoder {
public:
    LineDecoder(const Bytes& bytes, std::vector<LineBytesReport>* reports)
        : bytes_(bytes), reports_(reports), out_(collected_tokens()), text_(token_text()) {
        out_.clear();
    }

    TokenLine decode() {
        // Every token but an inserted "(" takes at least one byte.
        out_.reserve(bytes_.size() + 1);
        while (pos_ < bytes_.size()) {
            bool go_on = true;
            switch (state_) {
                case State::Rem:
                    rest_as_text();
                    go_on = false;
                    break;
                case State::Data:
                    go_on = data_step();
                    break;
                case State::Normal:
                    go_on = normal_step();
                    break;
            }
            if (!go_on) break;
        }
        join_operator_pairs();
        restore_tab_spc_parentheses();
        join_hexadecimal();
        TokenLine tokens = copy_at_size(out_);
        out_.clear();
        return tokens;
    }

private:
    enum class State { Normal, Data, Rem };

    void report(LineBytesProblem problem, int code = 0) {
        if (reports_) reports_->push_back({problem, code});
    }

    void rest_as_text() {
        std::u32string text;
        append_kamenicky_text(text, bytes_.data() + pos_, bytes_.data() + bytes_.size());
        out_.emplace_back(std::move(text));
        pos_ = bytes_.size();
    }

    void push_run(size_t end) {
        const std::u32string_view text = stripped_text(bytes_, pos_, end, text_);
        if (!text.empty()) {
            if (auto number = number_token(text)) out_.push_back(std::move(*number));
            else out_.emplace_back(text);
        }
        pos_ = end;
    }

    void string_literal() {
        size_t begin = pos_ + 1;
        size_t close = begin;
        while (close < bytes_.size() && bytes_[close] != QUOTE) ++close;
        std::u32string& text = text_;
        text.assign(1, U'"');
        append_kamenicky_text(text, bytes_.data() + begin, bytes_.data() + close);
        if (close < bytes_.size()) {
            text += U'"';
            pos_ = close + 1;
        } else {
            // The file reader keeps the literal open and says so; the image decoder closes it.
            if (reports_) report(LineBytesProblem::UnterminatedString);
            else text += U'"';
            pos_ = bytes_.size();
        }
        out_.emplace_back(std::u32string_view(text));
    }

    // A constant at pos_; false when the bytes cut it short, which ends the line.
    bool constant() {
        unsigned char type = bytes_[pos_];
        size_t left = bytes_.size() - pos_ - 1;
        const unsigned char* p = bytes_.data() + pos_ + 1;
        if (type == SHORT_CONSTANT) {
            if (left < 1) {
                report(LineBytesProblem::IncompleteShortConstant);
                return false;
            }
            out_.push_back(Token::integer(BigInt(static_cast<int8_t>(p[0]))));
            pos_ += 2;
        } else if (type == INT_CONSTANT) {
            if (left < 2) {
                report(LineBytesProblem::IncompleteIntConstant);
                return false;
            }
            auto v = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
            out_.push_back(Token::integer(BigInt(v)));
            pos_ += 3;
        } else {
            if (left < 5) {
                report(LineBytesProblem::IncompleteFloatConstant);
                return false;
            }
            out_.push_back(Token::real(float_constant_value(p)));
            pos_ += 6;
        }
        return true;
    }

    static bool is_constant_type(unsigned char b) {
        return b == SHORT_CONSTANT || b == INT_CONSTANT || b == FLOAT_CONSTANT;
    }

    // A string literal or a constant at `b`, in a DATA list as in a statement: read, with
    // the step's result in `ok`; false when neither starts here.
    bool literal_step(unsigned char b, bool& ok) {
        if (b == QUOTE) {
            string_literal();
            ok = true;
            return true;
        }
        if (is_constant_type(b)) {
            ok = constant();
            return true;
        }
        return false;
    }

    bool data_step() {
        unsigned char b = bytes_[pos_];
        if (b == COLON) {
            out_.emplace_back(U":");
            state_ = State::Normal;
            ++pos_;
            return true;
        }
        if (b == COMMA) {
            out_.emplace_back(U",");
            ++pos_;
            return true;
        }
        if (bool ok; literal_step(b, ok)) return ok;
        size_t end = pos_;
        while (end < bytes_.size() && bytes_[end] != QUOTE && bytes_[end] != COMMA &&
               bytes_[end] != COLON && !is_constant_type(bytes_[end]))
            ++end;
        push_run(end);
        return true;
    }

    bool normal_step() {
        unsigned char b = bytes_[pos_];
        if (b >= 0x80) {
            if (b <= LAST_TOKEN_CODE) {
                const Token& keyword = Token::of_keyword_code(b);
                if (b == REM_CODE) state_ = State::Rem;
                else if (b == DATA_CODE) state_ = State::Data;
                out_.push_back(keyword);
            } else if (reports_) {
                report(LineBytesProblem::UnknownTokenCode, b);
            } else {
                static const char* hex = "0123456789ABCDEF";
                std::u32string text = U"{0x";
                text += static_cast<char32_t>(hex[b >> 4]);
                text += static_cast<char32_t>(hex[b & 15]);
                text += U'}';
                out_.emplace_back(std::move(text));
            }
            ++pos_;
            return true;
        }
        if (bool ok; literal_step(b, ok)) return ok;
        size_t end = pos_ + 1;
        if (is_separator(b)) {
            if (end < bytes_.size() &&
                ((b == 0x3C && (bytes_[end] == 0x3D || bytes_[end] == 0x3E)) ||
                 (b == 0x3E && bytes_[end] == 0x3D)))
                ++end;
        } else {
            while (end < bytes_.size() && bytes_[end] < 0x80 && !is_separator(bytes_[end]) &&
                   bytes_[end] != QUOTE && !is_constant_type(bytes_[end]))
                ++end;
            push_run_words(bytes_, pos_, end, out_, text_);
            pos_ = end;
            return true;
        }
        push_run(end);
        return true;
    }

    static bool is_char(const Token& t, char32_t c) { return t.is_text() && is_one_char(t.text(), c); }

    // The joined spelling of the comparison that out_[i] and out_[i + 1] make, or nullptr.
    const char32_t* joined_comparison(size_t i) const {
        const Token& t = out_[i];
        if (i + 1 >= out_.size() || !out_[i + 1].is_text()) return nullptr;
        if (!(is_char(t, U'<') || is_char(t, U'=') || is_char(t, U'>'))) return nullptr;
        const std::u32string& second = out_[i + 1].text();
        if (second.size() != 1) return nullptr;
        const char32_t a = t.text()[0];
        const char32_t b = second[0];
        if ((a == U'<' && b == U'=') || (a == U'=' && b == U'<')) return U"<=";
        if ((a == U'>' && b == U'=') || (a == U'=' && b == U'>')) return U">=";
        if ((a == U'<' && b == U'>') || (a == U'>' && b == U'<')) return U"<>";
        return nullptr;
    }

    // Each pair joined into one token, in place: most lines have none.
    void join_operator_pairs() {
        size_t kept = 0;
        for (size_t i = 0; i < out_.size(); ++i) {
            if (const char32_t* as = joined_comparison(i)) {
                out_[kept++] = Token(as);
                ++i;
                continue;
            }
            if (kept != i) out_[kept] = std::move(out_[i]);
            ++kept;
        }
        out_.resize(kept);
    }

    // The machine keeps the opening parenthesis inside the TAB and SPC codes: 96 20 AF 35 29
    // is PRINT TAB(5).
    void restore_tab_spc_parentheses() {
        size_t i = 0;
        while (i + 1 < out_.size()) {
            const Token& t = out_[i];
            // Only the words TAB and SPC have these codes.
            bool tab_or_spc = t.is_text() && (t.keyword_code() == TAB_CODE || t.keyword_code() == SPC_CODE);
            if (tab_or_spc && out_[i + 1].to_text().rfind(U"(", 0) != 0) {
                bool closing_first = false;
                for (size_t k = i + 1; k < out_.size(); ++k) {
                    std::u32string text = out_[k].to_text();
                    if (text.find(U'(') != std::u32string::npos) break;
                    if (text.find(U')') != std::u32string::npos) {
                        closing_first = true;
                        break;
                    }
                    if (text.find(U':') != std::u32string::npos || to_upper(text) == U"REM") break;
                }
                if (closing_first) {
                    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Token(U"("));
                    i += 2;
                    continue;
                }
            }
            ++i;
        }
    }

    static bool is_hex_digit(char32_t c) {
        return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
    }

    void join_hexadecimal() {
        const bool any_percent = std::any_of(out_.begin(), out_.end(), [](const Token& t) { return is_char(t, U'%'); });
        if (!any_percent) return;
        TokenLine joined;
        joined.reserve(out_.size());
        for (size_t i = 0; i < out_.size(); ++i) {
            if (is_char(out_[i], U'%') && i + 1 < out_.size()) {
                const Token& next = out_[i + 1];
                std::optional<BigInt> value;
                if (next.is_integer()) {
                    std::string digits = next.integer_value().to_string();
                    bool negative = !digits.empty() && digits[0] == '-';
                    if (negative) digits.erase(0, 1);
                    value = hex_value(digits, negative);
                } else if (next.is_text() && !next.text().empty()) {
                    bool all_hex = true;
                    for (char32_t c : next.text()) all_hex = all_hex && is_hex_digit(c);
                    if (all_hex)
                        value = hex_value(std::string(next.text().begin(), next.text().end()), false);
                }
                if (value) {
                    joined.push_back(Token::integer(std::move(*value)));
                    ++i;
                    continue;
                }
            }
            joined.push_back(std::move(out_[i]));
        }
        out_ = std::move(joined);
    }

    const Bytes& bytes_;
    std::vector<LineBytesReport>* reports_;
    size_t pos_ = 0;
    State state_ = State::Normal;
    TokenLine& out_;
    std::u32string& text_;  // the text of the token being made
};

}  // namespace

double float_constant_value(const unsigned char* p) {
    unsigned exponent = p[0];
    if (exponent == 0) return 0.0;
    uint32_t m = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8) |
                 (static_cast<uint32_t>(p[3]) << 16) | (static_cast<uint32_t>(p[4]) << 24);
    auto mantissa = static_cast<int32_t>(m);
    // A signed fraction in [-0.5, 0.5) times 2^(e - 128); exact in double precision.
    return std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent) - 128 - 32);
}

Bytes _tokenize_line_tokens_to_bytes(const TokenLine& tokens) {
    Bytes out;
    out.reserve(tokens.size() * 3);
    encode_line(out, tokens, true);
    return out;
}

Bytes tokenize_line_tokens(const TokenLine& tokens) {
    Bytes out;
    out.reserve(tokens.size() * 3);
    encode_line(out, tokens, false);
    return out;
}

void append_image_line_bytes(Bytes& out, const TokenLine& tokens) { encode_line(out, tokens, true); }

void append_line_bytes(Bytes& out, const TokenLine& tokens) { encode_line(out, tokens, false); }

TokenLine _detokenize_line_bytes_to_tokens(const Bytes& line_bytes) {
    return LineDecoder(line_bytes, nullptr).decode();
}

TokenLine decode_line_bytes_reporting(const Bytes& line_bytes, std::vector<LineBytesReport>& reports) {
    return LineDecoder(line_bytes, &reports).decode();
}

}  // namespace vornix
