#include "basic/program_line.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "basic/token_tables.h"
#include "common/text.h"

namespace vornix {
namespace {

constexpr int DATA_KEYWORD_CODE = 0x84;
constexpr int REM_KEYWORD_CODE = 0x8F;

bool is_ascii_letter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool is_word_start(char32_t c) { return is_ascii_letter(c) || c == '_'; }
bool is_word_rest(char32_t c) { return is_word_start(c) || is_ascii_digit(c); }

bool is_blank_text(std::u32string_view text) {
    for (char32_t c : text)
        if (!is_space(c)) return false;
    return true;
}

// Decimal digits of any script as their ASCII digits; nothing when a character is not one.
std::optional<std::string> ascii_digits(std::u32string_view digits) {
    std::string out;
    out.reserve(digits.size());
    for (char32_t c : digits) {
        int v = decimal_value(c);
        if (v < 0) return std::nullopt;
        out.push_back(static_cast<char>('0' + v));
    }
    return out;
}

std::optional<BigInt> read_decimal_integer(std::u32string_view digits) {
    // Nearly every integer of a program is a few ASCII digits; names are no integer at all.
    if (digits.empty() || decimal_value(digits[0]) < 0) return std::nullopt;
    if (digits.size() <= 18) {
        int64_t value = 0;
        bool ascii = true;
        for (char32_t c : digits) {
            if (c < U'0' || c > U'9') {
                ascii = false;
                break;
            }
            value = value * 10 + static_cast<int64_t>(c - U'0');
        }
        if (ascii) return BigInt(value);
    }
    auto ascii = ascii_digits(digits);
    if (!ascii) return std::nullopt;
    return BigInt::from_digits(*ascii, 10);
}

// Digits, a point, digits (decimal digits of any script, at least one digit in all) as the
// nearest double; nothing for any other text.
std::optional<double> read_decimal_fraction(std::u32string_view text) {
    size_t point = text.find(U'.');
    if (point == std::u32string_view::npos || text.size() < 2) return std::nullopt;
    auto whole = ascii_digits(text.substr(0, point));
    auto fraction = ascii_digits(text.substr(point + 1));
    if (!whole || !fraction) return std::nullopt;
    std::string ascii = *whole + "." + *fraction;
    double value = 0.0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Without an exponent only a huge whole part overflows; a tiny fraction underflows.
        bool huge = whole->find_first_not_of('0') != std::string::npos;
        return huge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

// Replaces every `first`, optional white space, `second` by `with`, left to right.
std::u32string join_pair(std::u32string_view s, char32_t first, char32_t second,
                         std::u32string_view with) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == first) {
            size_t j = i + 1;
            while (j < s.size() && is_space(s[j])) ++j;
            if (j < s.size() && s[j] == second) {
                out += with;
                i = j + 1;
                continue;
            }
        }
        out.push_back(s[i++]);
    }
    return out;
}

// "%", white space, hexadecimal digits: the white space goes.
std::u32string join_hex_prefix(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        out.push_back(s[i]);
        if (s[i] == '%') {
            size_t j = i + 1;
            while (j < s.size() && is_space(s[j])) ++j;
            if (j > i + 1 && j < s.size() && is_hex_digit(s[j])) {
                i = j;
                continue;
            }
        }
        ++i;
    }
    return out;
}

// Only "<", ">" and "%" start a spelling that normalising rewrites.
bool has_normalised_character(std::u32string_view s) {
    for (char32_t c : s)
        if (c == U'<' || c == U'>' || c == U'%') return true;
    return false;
}

// Comparisons typed with blanks or in the reverse order become the one spelling the
// machine knows. No pattern contains a double quote, so each run of text between string
// literals can be normalised on its own. The result is appended to `out`.
void append_normalised_outside_literal(std::u32string& out, std::u32string_view s) {
    // Every pattern holds "<" or ">", or a "%" before white space.
    if (!has_normalised_character(s)) {
        out += s;
        return;
    }
    // Each rewriting in turn, on the result of the one before; one whose first character
    // does not occur leaves the text as it is.
    static constexpr struct {
        char32_t first, second;
        const char32_t* with;
    } pairs[] = {
        {'<', '=', U"<="}, {'=', '<', U"<="}, {'>', '=', U">="}, {'=', '>', U">="}, {'<', '>', U"<>"}, {'>', '<', U"<>"},
    };
    std::u32string t(s);
    for (const auto& pair : pairs)
        if (t.find(pair.first) != std::u32string::npos) t = join_pair(t, pair.first, pair.second, pair.with);
    if (t.find(U'%') == std::u32string::npos) out += t;
    else out += join_hex_prefix(t);
}

// The end of the string literal that opens at `quote`: one past its closing double quote,
// or the end of the text when it is not closed.
size_t literal_end(std::u32string_view s, size_t quote) {
    size_t close = s.find(U'"', quote + 1);
    return close == std::u32string_view::npos ? s.size() : close + 1;
}

bool is_comparison_character(char32_t c) { return c == U'<' || c == U'>' || c == U'='; }

// Whether normalising can change the text. It cannot when, outside string literals, no "%"
// stands before white space and any two of "<", ">" and "=" with only white space between
// them are one of "<=", ">=" and "<>" written together, with no third one after them: each
// rewriting then gives the text it reads. Most lines are written so; their normalising
// (copies of the text, one per rewriting) is saved.
bool needs_normalising(std::u32string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i];
        if (c == U'"') {
            i = literal_end(s, i);
            continue;
        }
        if (c == U'%' && i + 1 < s.size() && is_space(s[i + 1])) return true;
        if (!is_comparison_character(c)) {
            ++i;
            continue;
        }
        size_t next = i + 1;
        while (next < s.size() && is_space(s[next])) ++next;
        if (next == s.size() || !is_comparison_character(s[next])) {
            i = next;
            continue;
        }
        const char32_t d = s[next];
        const bool written_together = next == i + 1 && ((c == U'<' && (d == U'=' || d == U'>')) || (c == U'>' && d == U'='));
        if (!written_together) return true;
        size_t after = next + 1;
        while (after < s.size() && is_space(s[after])) ++after;
        if (after < s.size() && is_comparison_character(s[after])) return true;
        i = after;
    }
    return false;
}

// The text inside string literals is data: it is copied unchanged.
std::u32string normalise(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t quote = s.find(U'"', i);
        if (quote == std::u32string_view::npos) quote = s.size();
        append_normalised_outside_literal(out, s.substr(i, quote - i));
        if (quote == s.size()) break;
        size_t end = literal_end(s, quote);
        out += s.substr(quote, end - quote);
        i = end;
    }
    return out;
}

bool ascii_equal_ignoring_case(char32_t c, char upper) {
    return c == static_cast<char32_t>(upper) || c == static_cast<char32_t>(upper - 'A' + 'a');
}

// The position of the first REM standing as a word of its own outside string literals.
std::optional<size_t> find_rem(std::u32string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '"') {
            i = literal_end(s, i);
            continue;
        }
        if (i + 3 <= s.size() && ascii_equal_ignoring_case(s[i], 'R') &&
            ascii_equal_ignoring_case(s[i + 1], 'E') && ascii_equal_ignoring_case(s[i + 2], 'M') &&
            (i == 0 || !is_word_char(s[i - 1])) &&
            (i + 3 == s.size() || !is_word_char(s[i + 3])))
            return i;
        ++i;
    }
    return std::nullopt;
}

// Length of the exponent "E or e, optional sign, digits" at `i`, or 0.
size_t exponent_length(std::u32string_view s, size_t i) {
    if (i >= s.size() || (s[i] != 'E' && s[i] != 'e')) return 0;
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    size_t digits = j;
    while (j < s.size() && is_decimal(s[j])) ++j;
    return j > digits ? j - i : 0;
}

// Length of the number "digits, optional point, digits" at `i` (at least one digit at the
// end, as long as possible), or 0. With `exponent`, an exponent written directly after it
// belongs to the number ("1E-3", ".5E3"), and so does a point between digits and an
// exponent ("1.E3"); "2E" without digits, or an E after a blank, does not, and a point
// after digits with neither digits nor an exponent after it stays a token of its own.
size_t number_length(std::u32string_view s, size_t i, bool exponent) {
    size_t j = i;
    while (j < s.size() && is_decimal(s[j])) ++j;
    if (j < s.size() && s[j] == '.' && j + 1 < s.size() && is_decimal(s[j + 1])) {
        ++j;
        while (j < s.size() && is_decimal(s[j])) ++j;
    } else if (exponent && j > i && j < s.size() && s[j] == '.' && exponent_length(s, j + 1) > 0) {
        ++j;
    }
    if (j == i) return 0;
    if (exponent) j += exponent_length(s, j);
    return j - i;
}

// Length of the raw token at `i`, or 0 when no token starts there. Numbers take their
// exponent unless `in_data`: DATA items keep their written text, which the DATA reader and
// the file's bytes take as it is.
size_t token_length(std::u32string_view s, size_t i, bool in_data) {
    char32_t c = s[i];
    if (c == '"') return literal_end(s, i) - i;
    if (c == '%') {
        size_t j = i + 1;
        while (j < s.size() && is_hex_digit(s[j])) ++j;
        if (j > i + 1) return j - i;
    }
    if (is_word_start(c)) {
        size_t j = i + 1;
        while (j < s.size() && is_word_rest(s[j])) ++j;
        if (j < s.size() && s[j] == '$') ++j;
        return j - i;
    }
    if (size_t n = number_length(s, i, !in_data)) return n;
    if ((c == '<' || c == '>') && i + 1 < s.size()) {
        char32_t d = s[i + 1];
        if (d == '=' || (c == '<' && d == '>')) return 2;
    }
    switch (c) {
        case '=': case '<': case '>': case '+': case '-': case '*': case '/': case '^':
        case '(': case ')': case ',': case ';': case ':': case '?':
            return 1;
        default:
            return 0;
    }
}

// A number with an exponent (digits of any script) as the nearest double; beyond the
// range of doubles, infinity or zero as the exponent's sign says.
std::optional<double> read_exponent_number(std::u32string_view text) {
    size_t e = text.find_first_of(U"Ee");
    std::u32string_view mantissa = text.substr(0, e);
    std::u32string_view exponent = text.substr(e + 1);
    bool negative_exponent = false;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        negative_exponent = exponent[0] == '-';
        exponent.remove_prefix(1);
    }
    size_t point = mantissa.find(U'.');
    auto whole = ascii_digits(mantissa.substr(0, point));
    auto fraction = point == std::u32string_view::npos ? std::optional<std::string>("")
                                                       : ascii_digits(mantissa.substr(point + 1));
    auto exponent_digits = ascii_digits(exponent);
    if (!whole || !fraction || !exponent_digits || exponent_digits->empty()) return std::nullopt;
    std::string ascii = *whole + (fraction->empty() ? "" : "." + *fraction) + "e" +
                        (negative_exponent ? "-" : "") + *exponent_digits;
    double value = 0.0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    if (ec == std::errc::result_out_of_range) {
        bool zero = (*whole + *fraction).find_first_not_of('0') == std::string::npos;
        return negative_exponent || zero ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc() || end != ascii.data() + ascii.size()) return std::nullopt;
    return value;
}

std::u32string_view strip_view(std::u32string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

Token convert_token(std::u32string_view raw) {
    const std::u32string_view text =
        raw.empty() || is_space(raw.front()) || is_space(raw.back()) ? strip_view(raw) : raw;
    // An ASCII character other than a digit, "%" or "." starts no number: names and
    // keywords, operators, separators and string literals.
    if (!text.empty() && text[0] < 0x80 && !is_ascii_digit(text[0]) && text[0] != '%' && text[0] != '.')
        return Token(text);
    if (!text.empty() && text[0] == '%') {
        std::string hex(text.begin() + 1, text.end());  // only ASCII hex digits follow
        if (auto value = BigInt::from_digits(hex, 16)) return Token::integer(std::move(*value));
        return Token(text);
    }
    if (!text.empty() && (is_decimal(text[0]) || text[0] == '.') &&
        text.find_first_of(U"Ee") != std::u32string::npos) {
        if (auto value = read_exponent_number(text)) return Token::real(*value);
        return Token(text);
    }
    if (text.find(U'.') != std::u32string::npos) {
        if (auto value = read_decimal_fraction(text)) return Token::real(*value);
        return Token(text);
    }
    if (auto value = read_decimal_integer(text)) return Token::integer(std::move(*value));
    return Token(text);
}

TokenLine tokenize(std::u32string_view s) {
    // Collected in a vector the thread keeps from line to line, then copied at their number.
    thread_local TokenLine collected;
    TokenLine& tokens = collected;
    tokens.clear();
    size_t i = 0;
    bool in_data = false;  // from a DATA word up to the next ":"
    while (i < s.size()) {
        size_t n = token_length(s, i, in_data);
        if (n == 0) {
            ++i;  // white space and characters no token can hold are dropped
            continue;
        }
        tokens.push_back(convert_token(s.substr(i, n)));
        const Token& token = tokens.back();
        if (token.is_text() && token.keyword_code() == DATA_KEYWORD_CODE) in_data = true;
        else if (token.is_text() && is_one_char(token.text(), U':')) in_data = false;
        i += n;
    }
    TokenLine line = copy_at_size(tokens);
    tokens.clear();
    return line;
}

std::optional<int64_t> line_number_of(std::u32string_view word) {
    if (word.empty()) return std::nullopt;
    auto value = read_decimal_integer(word);
    if (!value) return std::nullopt;
    if (!value->fits_int64()) return std::numeric_limits<int64_t>::max();
    return value->as_int64();
}

VornixBasicLine line_from_text(std::u32string_view line) {
    std::optional<int64_t> number;
    std::u32string_view content = line;
    size_t space = line.find(U' ');
    if (auto n = line_number_of(line.substr(0, space))) {
        number = n;
        content = space == std::u32string_view::npos ? std::u32string_view() : line.substr(space + 1);
    }

    std::optional<size_t> rem = find_rem(content);
    const std::u32string_view statements = content.substr(0, rem.value_or(content.size()));
    TokenLine tokens = needs_normalising(statements) ? tokenize(normalise(statements)) : tokenize(statements);
    if (number) {
        for (Token& t : tokens)
            if (t.is_text() && is_one_char(t.text(), U'?')) t = Token(U"PRINT");
    }
    if (rem) {
        std::u32string_view after = content.substr(*rem + 3);
        size_t start = 0;
        while (start < after.size() && is_space(after[start])) ++start;
        tokens.emplace_back(U"REM");
        tokens.emplace_back(std::u32string(after.substr(start)));
    }
    return VornixBasicLine(number, std::move(tokens));
}


}  // namespace

const TokenLine& SharedTokenLine::empty_line() {
    static const TokenLine empty;
    return empty;
}

namespace {

// What get_token_type names, in the order of CATEGORY_NAMES.
enum class Category : unsigned char {
    Operator, Command, Function, Constants, KeywordFunction, Number, String, UserFunction, StringVar,
    NumericVar, Unknown,
};
constexpr const char* CATEGORY_NAMES[] = {
    "OPERATOR", "COMMAND", "FUNCTION", "CONSTANTS", "KEYWORD_FUNCTION", "NUMBER", "STRING",
    "USER_FUNCTION", "STRING_VAR", "NUMERIC_VAR", "UNKNOWN",
};

// The category of each word of the language that stands in one, by its upper-case text;
// a word of several categories takes the first of the order the tables are asked in.
std::optional<Category> category_of_word(std::u32string_view upper) {
    static const auto* const categories = [] {
        auto* made = new std::unordered_map<std::u32string_view, Category, ShortTextHash>;
        const auto add = [made](const WordSet& words, Category category) {
            for (const std::u32string& word : words) made->emplace(word, category);
        };
        add(_TOKEN_TYPES.OPERATOR, Category::Operator);
        add(_TOKEN_TYPES.COMMAND, Category::Command);
        add(_TOKEN_TYPES.FUNCTION, Category::Function);
        made->emplace(U"TAB", Category::Function);
        made->emplace(U"SPC", Category::Function);
        add(_TOKEN_TYPES.CONSTANTS, Category::Constants);
        add(_TOKEN_TYPES.KEYWORD_FUNCTION, Category::KeywordFunction);
        return made;
    }();
    auto found = categories->find(upper);
    if (found == categories->end()) return std::nullopt;
    return found->second;
}

// The category of the word with each code of the tokenised format, as category_of_word
// gives it for the word's text: the listing asks it of most words before a "(".
std::optional<Category> category_of_code(int code) {
    static const auto* const by_code = [] {
        auto* made = new std::array<std::optional<Category>, LAST_TOKEN_CODE - FIRST_TOKEN_CODE + 1>;
        for (int c = FIRST_TOKEN_CODE; c <= LAST_TOKEN_CODE; ++c)
            (*made)[static_cast<size_t>(c - FIRST_TOKEN_CODE)] =
                category_of_word(ascii_u32(STANDARD_TOKENS[c - FIRST_TOKEN_CODE]));
        return made;
    }();
    return (*by_code)[static_cast<size_t>(code - FIRST_TOKEN_CODE)];
}

Category category_of(const Token& token) {
    if (token.is_number()) return Category::Number;  // no category holds a word made of digits
    const std::u32string& s = token.upper();
    if (token.is_known_word()) {  // no other text stands in a category
        // A word's code is that of its upper-case text.
        const int code = token.keyword_code();
        if (auto category = code ? category_of_code(code) : category_of_word(s)) return *category;
    }

    const std::u32string& t = token.text();
    if (!t.empty() && t.front() == '"' && t.back() == '"') return Category::String;
    if (s.size() >= 2 && s[0] == 'F' && s[1] == 'N' && t.size() > 2) {
        bool letters = true;
        for (size_t i = 2; i < t.size() && letters; ++i) letters = is_alpha(t[i]);
        if (letters) return Category::UserFunction;
    }
    if (!t.empty() && t.back() == '$') return Category::StringVar;
    if (t.size() == 1 && is_alpha(t[0])) return Category::NumericVar;
    if (t.size() == 2 && is_alpha(t[0]) && is_digit(t[1])) return Category::NumericVar;
    return Category::Unknown;
}

}  // namespace

const char* get_token_type(const Token& token) { return CATEGORY_NAMES[static_cast<size_t>(category_of(token))]; }

bool is_written_before_bracket(const Token& token) {
    switch (category_of(token)) {
        case Category::Function: case Category::UserFunction: case Category::StringVar: case Category::NumericVar:
            return true;
        default:
            return false;
    }
}

namespace {

// About the length of the listing of the tokens: exact for texts and blanks, a guess for
// numbers.
size_t listing_length_bound(const TokenLine& tokens) {
    size_t length = tokens.size();  // the blanks at most
    for (const Token& token : tokens) length += token.is_text() ? token.text().size() : 8;
    return length;
}

// The listing of the tokens appended to `out`.
void append_listing(std::u32string& out, const TokenLine& tokens) {
    if (tokens.empty()) return;
    // A text token is listed as its own text; a number's text is made in one of two
    // buffers (kept by the thread), so that the previous item's stays readable beside the
    // current one.
    thread_local std::u32string number_texts[2];
    auto listing_text = [](const Token& token, size_t i) -> std::u32string_view {
        if (token.is_text()) return token.text();
        token.write_text(number_texts[i % 2]);
        return number_texts[i % 2];
    };
    std::u32string_view prev_text = listing_text(tokens[0], 0);
    out.reserve(out.size() + listing_length_bound(tokens));
    out += prev_text;
    for (size_t i = 1; i < tokens.size(); ++i) {
        const Token& prev = tokens[i - 1];
        const std::u32string_view cur_text = listing_text(tokens[i], i);

        const bool cur_is_char = cur_text.size() == 1;
        const char32_t cur = cur_is_char ? cur_text[0] : U'\0';
        bool blank = !(is_one_char(prev_text, U':') || is_one_char(prev_text, U'(') ||
                       (cur_is_char && (cur == U';' || cur == U',' || cur == U':' || cur == U')')) ||
                       (cur_is_char && cur == U'(' && is_written_before_bracket(prev)));
        if (is_blank_text(prev_text) || is_blank_text(cur_text)) blank = false;
        // The text after REM is one token; the blank keeps it apart from the word.
        if (prev.is_text() && prev.keyword_code() == REM_KEYWORD_CODE) blank = true;

        if (blank) out.push_back(U' ');
        out += cur_text;
        prev_text = cur_text;
    }
}

}  // namespace

std::u32string detokenize_line(const TokenLine& tokens) {
    std::u32string out;
    append_listing(out, tokens);
    return out;
}

std::u32string VornixBasicLine::to_text() const {
    std::u32string text;
    write_text(text);
    return text;
}

void VornixBasicLine::write_text(std::u32string& out) const {
    out.clear();
    if (line_number) {
        char digits[24];
        char* end = std::to_chars(digits, digits + sizeof digits, *line_number).ptr;
        out.reserve(static_cast<size_t>(end - digits) + 1 + listing_length_bound(tokens));
        out.assign(digits, end);
        out += U' ';
    }
    append_listing(out, tokens);
}

namespace {

// The program line of one line of text (without its line break), when it is not blank.
void add_line_of_text(std::vector<VornixBasicLine>& lines, std::u32string_view text) {
    const std::u32string_view line = strip_view(text);
    if (!line.empty()) lines.push_back(line_from_text(line));
}

}  // namespace

std::vector<VornixBasicLine> text_to_lines(std::u32string_view text) {
    std::vector<VornixBasicLine> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        bool at_end = i == text.size();
        // No line boundary lies between the blank and U+0084.
        if (!at_end && ((text[i] >= 0x20 && text[i] < 0x85) || !is_line_boundary(text[i]))) continue;
        add_line_of_text(lines, text.substr(start, i - start));
        if (!at_end && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    return lines;
}

std::vector<VornixBasicLine> utf8_text_to_lines(std::string_view utf8) {
    // The bytes are cut at the line boundaries and each line is decoded on its own into one
    // buffer. That gives the code points of decoding the whole text: an ASCII byte and the
    // first byte of U+0085 (C2 85), U+2028 and U+2029 (E2 80 A8, E2 80 A9) never continue a
    // sequence, so no sequence reaches across a boundary, and a malformed byte becomes one
    // U+FFFD wherever the text is cut.
    std::vector<VornixBasicLine> lines;
    std::u32string decoded;
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t n = utf8.size();
    // The length of the line boundary at `i`, 0 when there is none.
    auto boundary_length = [bytes, n](size_t i) -> size_t {
        const unsigned char b = bytes[i];
        if (b < 0x20) return is_line_boundary(b) ? 1 : 0;
        if (b == 0xC2) return i + 1 < n && bytes[i + 1] == 0x85 ? 2 : 0;
        return i + 2 < n && bytes[i + 1] == 0x80 && (bytes[i + 2] == 0xA8 || bytes[i + 2] == 0xA9) ? 3 : 0;
    };
    // The bytes that may begin a boundary; every other byte is passed over with one test.
    static constexpr auto may_begin_boundary = [] {
        std::array<bool, 256> table{};
        for (unsigned char b : {0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0xC2, 0xE2}) table[b] = true;
        return table;
    }();
    size_t start = 0;
    size_t i = 0;
    while (true) {
        size_t boundary = 0;
        while (i < n) {
            if (may_begin_boundary[bytes[i]] && (boundary = boundary_length(i)) != 0) break;
            ++i;
        }
        decoded.clear();
        append_utf8_as_u32(decoded, utf8.substr(start, i - start));
        add_line_of_text(lines, decoded);
        if (i == n) break;
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++boundary;
        i += boundary;
        start = i;
    }
    return lines;
}

}  // namespace vornix
