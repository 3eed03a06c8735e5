// DATA constants. DATA lines are not interpreted while a program runs; their constants are
// collected into data_values whenever a program is loaded (or rebuilt from the program
// image), and READ takes them from that list.
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "basic/expression_evaluator.h"
#include "basic/interpreter_core.h"
#include "common/text.h"

namespace vornix {
namespace {

bool is_comma(const Token& token) { return token.is_text() && token.text() == U","; }

// One item's joined token texts as a constant: a quoted text without its quotes, a number,
// or else the text itself. Blanks inside the quotes stay; a lone quote is the empty text.
Value data_constant(const std::u32string& joined) {
    std::u32string text = strip(joined);
    if (!text.empty() && text.front() == U'"' && text.back() == U'"') {
        if (text.size() < 2) return std::u32string();
        return text.substr(1, text.size() - 2);
    }
    if (auto number = try_read_number(text)) return *number;
    return text;
}

// A number token's value when its text reads back as exactly this double: every integer
// up to 2^53 in size does, and a finite double too (it is written in its shortest digits
// that read back as itself). A NaN or infinity, or a larger integer, takes the general way.
std::optional<double> exact_number(const Token& token) {
    constexpr double EXACT_LIMIT = 9007199254740992.0;  // 2^53
    const double* value = token.is_number() ? token.read_number() : nullptr;
    if (value == nullptr || !std::isfinite(*value)) return std::nullopt;
    if (token.is_integer() && std::fabs(*value) > EXACT_LIMIT) return std::nullopt;
    return *value;
}

// The constant of an item of one or two tokens, read from the tokens themselves, when it is
// certainly the one data_constant gives for their joined texts; nullopt otherwise. Covers
// the common items: a plain text or quoted text, a number, and "-" before a number.
std::optional<Value> direct_constant(std::span<const Token> item) {
    if (item.size() == 1) {
        const Token& token = item.front();
        if (token.is_number()) {
            if (auto value = exact_number(token)) return Value(*value);
            return std::nullopt;
        }
        // A text token with blanks at an end, a word of the language (which the token never
        // reads as a number) or a number token of its own spelling takes the general way.
        if (!token.is_text() || token.is_padded() || token.is_known_word()) return std::nullopt;
        const std::u32string& text = token.text();
        if (text.empty()) return std::nullopt;
        if (text.front() == U'"' && text.back() == U'"') {
            if (text.size() < 2) return Value(std::u32string());
            return Value(text.substr(1, text.size() - 2));
        }
        if (const double* number = token.read_number()) return Value(*number);
        return Value(text);
    }
    if (item.size() == 2 && item[0].is_text() && item[0].text() == U"-") {
        // "-" and the digits read as the negated value (negating a double is exact); "-"
        // before a negative number's text is no number.
        if (auto value = exact_number(item[1]); value && !std::signbit(*value))
            return Value(-*value);
    }
    return std::nullopt;
}

}  // namespace

void InterpreterCore::_preprocess_data_statements() {
    // program_lines is ordered by line number, so the constants come in program order.
    // Only a line that begins with DATA counts: "10 PRINT 1: DATA 5" contributes nothing.
    for (const auto& [number, line] : program_lines) {
        const TokenLine& tokens = line.tokens;
        if (tokens.empty() || !tokens.front().is_text() || tokens.front().upper() != U"DATA")
            continue;
        _parse_data_constants(std::span<const Token>(tokens).subspan(1), data_values);
    }
}

void InterpreterCore::_parse_data_constants(std::span<const Token> tokens,
                                              std::vector<Value>& constants) {
    // An item is its tokens' texts joined with nothing between them, so "-" and 5 give -5
    // and 1 followed by the name E3 gives 1E3. ":" and keywords do not end the list: they
    // become part of the last item. Short common items are read from their tokens directly;
    // the rest are joined into one reused text and read from it.
    std::u32string joined;
    size_t start = 0;
    auto end_item = [&](size_t end) {
        if (end == start) return;
        std::span<const Token> item = tokens.subspan(start, end - start);
        if (auto constant = direct_constant(item)) {
            constants.push_back(std::move(*constant));
            return;
        }
        joined.clear();
        for (const Token& token : item) joined += token.to_text();
        constants.push_back(data_constant(joined));
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (is_comma(tokens[i])) {
            end_item(i);
            start = i + 1;
        }
    }
    end_item(tokens.size());
}

}  // namespace vornix
