// The statement dispatcher: every command that the line executor does not carry out itself
// (control flow, IF, FOR, DEF, assignment) arrives here and is handed to its statement by
// the upper-cased text of its first token. Also the helpers the statement files share.
#include <algorithm>
#include <unordered_map>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/statements_internal.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

void do_nothing(InterpreterCore&, const TokenLine&) {}

void execute_print(InterpreterCore& in, const TokenLine& args) { in._execute_print_command(args); }

// Every statement word, once: the words the line executor carries out itself (no function
// here) and the words handed to their statement, marked where the statement can change
// the program's lines (which the run then prepares afresh). The words are distinct, so the order in
// which the machine's own dispatcher tested them does not matter for a lookup.
const std::unordered_map<std::u32string, StatementWord>& statement_table() {
    using W = CommandWord;
    static const std::unordered_map<std::u32string, StatementWord> table = {
        {U"IF", {W::If, nullptr}},
        {U"FOR", {W::For, nullptr}},
        {U"DEF", {W::Def, nullptr}},
        {U"GOSUB", {W::Gosub, nullptr}},
        {U"NEXT", {W::Next, nullptr}},
        {U"GOTO", {W::Goto, nullptr}},
        {U"RETURN", {W::Return, nullptr}},
        {U"END", {W::End, nullptr}},
        {U"STOP", {W::Stop, nullptr}},
        {U"ON", {W::On, nullptr}},
        {U"RUN", {W::Run, nullptr}},
        {U"NEW", {W::New, nullptr}},
        {U"SYSTEM", {W::System, nullptr}},
        {U"LET", {W::Let, nullptr}},
        {U"REM", {W::Standard, do_nothing}},
        {U"OFF", {W::Standard, execute_off}},
        {U"CURSOR", {W::Standard, execute_cursor}},
        {U"PRINT", {W::Standard, execute_print}},
        {U"?", {W::Standard, execute_print}},
        {U"SAY", {W::Standard, execute_print}},
        {U"POKE", {W::Standard, execute_poke, true}},
        {U"OUT", {W::Standard, execute_out}},
        {U"DATA", {W::Standard, do_nothing}},  // its constants were collected when the program was loaded
        {U"RESTORE", {W::Standard, execute_restore}},
        {U"READ", {W::Standard, execute_read}},
        {U"DIM", {W::Standard, execute_dim}},
        {U"CLEAR", {W::Standard, execute_clear}},
        {U"PITCH", {W::Standard, execute_pitch}},
        {U"CLICK", {W::Standard, execute_click}},
        {U"BEEP", {W::Standard, execute_beep}},
        {U"SOUND", {W::Standard, execute_sound}},
        {U"INPUT", {W::Standard, execute_input}},
        {U"RANDOMIZE", {W::Standard, execute_randomize}},
        {U"ERASE", {W::Standard, execute_erase}},
        {U"RENUM", {W::Standard, execute_renum, true}},
        {U"LIST", {W::Standard, execute_list}},
        {U"EDIT", {W::Standard, execute_edit}},
        {U"MODE", {W::Standard, execute_mode}},
        {U"KEY$", {W::Standard, execute_key}},
        {U"LOAD", {W::Standard, execute_load, true}},
        {U"SAVE", {W::Standard, execute_save}},
        {U"DIR", {W::Standard, execute_dir}},
    };
    return table;
}

}  // namespace

const StatementWord* find_statement_word(const std::u32string& upper_word) {
    const auto& table = statement_table();
    auto found = table.find(upper_word);
    return found == table.end() ? nullptr : &found->second;
}

bool InterpreterCore::_is_standard_statement_word(const std::u32string& upper_word) {
    const StatementWord* statement = find_statement_word(upper_word);
    return statement && statement->execute;
}

namespace {

[[noreturn]] void unknown_command(const std::u32string& word) {
    throw ValueError(format_message(_("Unknown command or syntax error: '%s'"), {u32_to_utf8(word)}));
}

}  // namespace

void InterpreterCore::_handle_standard_command(const TokenLine& tokens, const VornixBasicLine& /*line_obj*/,
                                                 int64_t /*cmd_index*/) {
    if (tokens.empty()) return;
    std::u32string word = command_name(tokens.front());
    const StatementWord* statement = find_statement_word(word);
    if (!statement || !statement->execute) unknown_command(word);
    statement->execute(*this, TokenLine(tokens.begin() + 1, tokens.end()));
}

void execute_standard(InterpreterCore& interpreter, const PreparedCommand& command) {
    if (command.read_parts) {
        execute_prepared_read(interpreter, *command.read_parts);
        return;
    }
    if (!command.execute) unknown_command(command_name(command.tokens.front()));
    command.execute(interpreter, command.arguments);
    if (command.changes_program) interpreter._invalidate_prepared_program();
}

std::vector<TokenLine> InterpreterCore::_split_by_comma_outside_parens(const TokenLine& tokens) const {
    return split_tokens(tokens, U",", true);
}

// --- Helpers shared by the statement files ---

BigInt integer_value_of(InterpreterCore& interpreter, const TokenLine& tokens) {
    return read_integer(interpreter._eval_expr_from_tokens(tokens));
}

int64_t int64_value_of(InterpreterCore& interpreter, const TokenLine& tokens) {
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

void print_message(InterpreterCore& interpreter, const std::string& text) {
    interpreter.host()->output(text, OutputOptions{});
}

void store_array_element(InterpreterCore& interpreter, const TokenLine& group, Value value,
                         bool as_number_unless_string_array) {
    const std::u32string name = group.front().to_text();
    const std::u32string key = normalize_var_name(name);
    // The last token is taken to be the closing parenthesis without a check.
    std::vector<TokenLine> index_exprs =
        interpreter._split_by_comma_outside_parens(token_range(group, 2, group.size() - 1));
    if (!interpreter.array_vars.contains(key)) {
        bool string_array = !name.empty() && name.back() == U'$';
        const std::vector<int64_t> bounds(index_exprs.size(), 10);
        interpreter.charge_values(BasicArray::bytes_for(bounds, string_array));
        interpreter.array_vars.insert_or_assign(key, BasicArray(bounds, string_array));
    }
    std::vector<int64_t> indices;
    indices.reserve(index_exprs.size());
    // Beyond 64 bits an index is out of range as surely as the clamped one; the message
    // shows it as written.
    std::optional<WrittenIndex> written;
    for (const TokenLine& expr : index_exprs) {
        const Value index = interpreter._eval_expr_from_tokens(expr);
        indices.push_back(integer_index(index));
        if (!written) written = written_index(indices.size() - 1, indices.back(), index);
    }
    // Looked up only now: an index expression may itself have created arrays, and an
    // insertion that rehashes the map invalidates its iterators.
    BasicArray& array = interpreter.array_vars.at(key);
    if (as_number_unless_string_array && !array.is_string) value = read_number(value);
    if (written) array.check_written_index(indices, *written, true);
    interpreter.charge_values(value_heap_bytes(value));
    array.set_value(indices, std::move(value));
}

}  // namespace vornix
