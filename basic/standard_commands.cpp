// The statement dispatcher: every command that the line executor does not carry out itself
// (control flow, IF, FOR, DEF, assignment) arrives here and is handed to its statement by
// the upper-cased text of its first token. Also the helpers the statement files share.
#include <algorithm>
#include <unordered_map>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/statements_internal.h"
#include "basic/vornix_interpreter.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

using Statement = void (*)(VornixInterpreter&, const TokenLine&);

void do_nothing(VornixInterpreter&, const TokenLine&) {}

void execute_print(VornixInterpreter& in, const TokenLine& args) { in._execute_print_command(args); }

// Statement word -> statement. The words are distinct, so the order in which the machine's
// own dispatcher tested them does not matter for a lookup.
const std::unordered_map<std::u32string, Statement>& statement_table() {
    static const std::unordered_map<std::u32string, Statement> table = {
        {U"REM", do_nothing},
        {U"OFF", execute_off},
        {U"CURSOR", execute_cursor},
        {U"PRINT", execute_print},
        {U"?", execute_print},
        {U"SAY", execute_print},
        {U"POKE", execute_poke},
        {U"OUT", execute_out},
        {U"DATA", do_nothing},  // its constants were collected when the program was loaded
        {U"RESTORE", execute_restore},
        {U"READ", execute_read},
        {U"DIM", execute_dim},
        {U"CLEAR", execute_clear},
        {U"PITCH", execute_pitch},
        {U"CLICK", execute_click},
        {U"BEEP", execute_beep},
        {U"SOUND", execute_sound},
        {U"INPUT", execute_input},
        {U"RANDOMIZE", execute_randomize},
        {U"ERASE", execute_erase},
        {U"RENUM", execute_renum},
        {U"LIST", execute_list},
        {U"EDIT", execute_edit},
        {U"MODE", execute_mode},
        {U"KEY$", execute_key},
        {U"LOAD", execute_load},
        {U"SAVE", execute_save},
        {U"DIR", execute_dir},
    };
    return table;
}

// A number as first token shows as its text (a command that begins with 10 reports 10).
std::u32string statement_word(const Token& first) {
    return first.is_text() ? first.upper() : to_upper(first.to_text());
}

}  // namespace

bool VornixInterpreter::_is_standard_statement_word(const std::u32string& upper_word) {
    return statement_table().contains(upper_word);
}

void VornixInterpreter::_handle_standard_command(const TokenLine& tokens, const VornixBasicLine& /*line_obj*/,
                                                 int64_t /*cmd_index*/) {
    if (tokens.empty()) return;
    std::u32string word = statement_word(tokens.front());
    const auto& table = statement_table();
    auto found = table.find(word);
    if (found == table.end())
        throw ValueError(format_message(_("Unknown command or syntax error: '%s'"), {u32_to_utf8(word)}));
    found->second(*this, TokenLine(tokens.begin() + 1, tokens.end()));
}

std::vector<TokenLine> VornixInterpreter::_split_by_comma_outside_parens(const TokenLine& tokens) const {
    std::vector<TokenLine> parts;
    TokenLine current;
    int level = 0;
    for (const Token& token : tokens) {
        if (token_is(token, U"(")) ++level;
        else if (token_is(token, U")")) --level;
        if (token_is(token, U",") && level == 0) {
            if (!current.empty()) parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(token);
        }
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// --- Helpers shared by the statement files ---

BigInt integer_value_of(VornixInterpreter& interpreter, const TokenLine& tokens) {
    return read_integer(interpreter._eval_expr_from_tokens(tokens));
}

int64_t int64_value_of(VornixInterpreter& interpreter, const TokenLine& tokens) {
    return integer_value_of(interpreter, tokens).saturated_int64();
}

TokenLine token_range(const TokenLine& tokens, size_t first, size_t last) {
    last = std::min(last, tokens.size());
    if (first >= last) return {};
    return TokenLine(tokens.begin() + static_cast<std::ptrdiff_t>(first),
                     tokens.begin() + static_cast<std::ptrdiff_t>(last));
}

bool token_is(const Token& token, const char32_t* text) { return token.is_text() && token.text() == text; }

std::string token_utf8(const Token& token) { return u32_to_utf8(token.to_text()); }

void print_message(VornixInterpreter& interpreter, const std::string& text) {
    if (interpreter.output_callback) interpreter.output_callback(text, OutputOptions{});
}

void store_array_element(VornixInterpreter& interpreter, const TokenLine& group, Value value,
                         bool as_number_unless_string_array) {
    const std::u32string name = group.front().to_text();
    const std::u32string key = normalize_var_name(name);
    // The last token is taken to be the closing parenthesis without a check.
    std::vector<TokenLine> index_exprs =
        interpreter._split_by_comma_outside_parens(token_range(group, 2, group.size() - 1));
    if (!interpreter.array_vars.contains(key)) {
        bool string_array = !name.empty() && name.back() == U'$';
        interpreter.array_vars.insert_or_assign(
            key, BasicArray(std::vector<int64_t>(index_exprs.size(), 10), string_array));
    }
    std::vector<int64_t> indices;
    indices.reserve(index_exprs.size());
    for (const TokenLine& expr : index_exprs) indices.push_back(int64_value_of(interpreter, expr));
    // Looked up only now: an index expression may itself have created arrays, and an
    // insertion that rehashes the map invalidates its iterators.
    BasicArray& array = interpreter.array_vars.at(key);
    if (as_number_unless_string_array && !array.is_string) value = read_number(value);
    array.set_value(indices, std::move(value));
}

}  // namespace vornix
