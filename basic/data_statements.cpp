// DATA constants. DATA lines are not interpreted while a program runs; their constants are
// collected into data_values whenever a program is loaded (or rebuilt from the program
// image), and READ takes them from that list.
#include <string>
#include <vector>

#include "basic/expression_evaluator.h"
#include "basic/vornix_interpreter.h"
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

}  // namespace

void VornixInterpreter::_preprocess_data_statements() {
    // program_lines is ordered by line number, so the constants come in program order.
    // Only a line that begins with DATA counts: "10 PRINT 1: DATA 5" contributes nothing.
    for (const auto& [number, line] : program_lines) {
        const TokenLine& tokens = line.tokens;
        if (tokens.empty() || !tokens.front().is_text() || tokens.front().upper() != U"DATA")
            continue;
        TokenLine rest(tokens.begin() + 1, tokens.end());
        for (Value& constant : _parse_data_constants(rest)) data_values.push_back(std::move(constant));
    }
}

std::vector<Value> VornixInterpreter::_parse_data_constants(const TokenLine& tokens) {
    std::vector<Value> constants;
    // An item is its tokens' texts joined with nothing between them, so "-" and 5 give -5
    // and 1 followed by the name E3 gives 1E3. ":" and keywords do not end the list: they
    // become part of the last item.
    std::u32string item;
    bool item_has_tokens = false;
    auto end_item = [&] {
        if (item_has_tokens) constants.push_back(data_constant(item));
        item.clear();
        item_has_tokens = false;
    };
    for (const Token& token : tokens) {
        if (is_comma(token)) {
            end_item();
        } else {
            item += token.to_text();
            item_has_tokens = true;
        }
    }
    end_item();
    return constants;
}

}  // namespace vornix
