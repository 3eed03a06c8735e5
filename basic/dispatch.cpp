// Cutting a line into its commands, preparing them once, and executing the commands of one
// line in order; GOSUB at line level is executed here.
#include <cmath>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/token_tables.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

// Number tokens are never blank. A text token with no characters counts as blank, because the loop
// then finds nothing that is not a space.
bool is_blank_token(const Token& token) {
    if (!token.is_text()) return false;
    for (char32_t c : token.text())
        if (!is_space(c)) return false;
    return true;
}

std::u32string command_name(const Token& first) {
    return first.is_text() ? first.upper() : to_upper(first.to_text());
}

// The command must hold at least one token, since front() is read unchecked; prepare_commands
// filters out empty ones first. The statement table is asked before the search for "=", and that
// search matches only a token that is exactly "=". A line with neither a table entry nor an "="
// ends up as Standard.
CommandWord command_word(const TokenLine& command) {
    std::u32string name = command_name(command.front());
    // A statement word is never an assignment: SAY A = B speaks, and CURSOR, LIST, RENUM and
    // KEY$ are not in COMMAND_KEYWORDS.
    if (const StatementWord* statement = find_statement_word(name)) return statement->word;
    if (!COMMAND_KEYWORDS.contains(name)) {
        for (const Token& token : command)
            if (token.is_text() && token.text() == U"=") return CommandWord::Assignment;
    }
    return CommandWord::Standard;
}

// Whatever split_leading_commands leaves from tail onward becomes one last command, copied as it
// stands with its colons and blanks, so an IF keeps its whole rest of line together.
std::vector<TokenLine> split_line_into_commands(const TokenLine& tokens) {
    size_t tail = 0;
    std::vector<TokenLine> commands = split_leading_commands(tokens, tail);
    if (tail < tokens.size()) commands.emplace_back(tokens.begin() + static_cast<std::ptrdiff_t>(tail), tokens.end());
    return commands;
}

// Cuts at colons until a REM or IF begins, and sets tail to that token's index, or to
// tokens.size() when there is none. For A = 1 : IF X THEN B = 2 : C = 3 the result is the single
// command A = 1, with tail at IF; the later colon is not a cut here.
std::vector<TokenLine> split_leading_commands(std::span<const Token> tokens, size_t& tail) {
    std::vector<TokenLine> commands;
    TokenLine current;
    tail = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (is_blank_token(token)) continue;
        if (token.is_text() && (token.upper() == U"REM" || token.upper() == U"IF")) {
            if (!current.empty()) commands.push_back(std::move(current));
            tail = i;
            return commands;
        }
        // A colon can be stuck to the end of a word: "A:" adds "A" to the current command and ends
        // it. The size test leaves a lone ":" to the next branch, which would otherwise gain an
        // empty token.
        if (token.is_text() && token.text().size() > 1 && token.text().back() == U':') {
            current.emplace_back(token.text().substr(0, token.text().size() - 1));
            commands.push_back(std::move(current));
            current.clear();
        } else if (token.is_text() && token.text() == U":") {
            // Doubled or leading colons yield no empty commands.
            if (!current.empty()) commands.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(token);
        }
    }
    if (!current.empty()) commands.push_back(std::move(current));
    return commands;
}

std::vector<PreparedCommand> prepare_commands(const std::vector<TokenLine>& split) {
    std::vector<PreparedCommand> prepared;
    prepared.reserve(split.size());
    for (const TokenLine& command : split) {
        PreparedCommand& p = prepared.emplace_back();
        // Blanks are filtered here too, because the tail part of a split line is copied without
        // filtering.
        for (const Token& token : command)
            if (!is_blank_token(token)) p.tokens.push_back(token);
        // An empty command keeps its entry, so positions in the prepared list still match those in
        // split.
        if (p.tokens.empty()) {
            p.word = CommandWord::Nothing;
            continue;
        }
        // A REM takes the rest of its line and does nothing: the line ends before it.
        if (p.tokens.front().is_text() && p.tokens.front().upper() == U"REM") {
            // The entry was already added for this command, so it is removed again; p dangles
            // after this and must not be used.
            prepared.pop_back();
            break;
        }
        p.word = command_word(p.tokens);
        // Only these two kinds get a separate argument list; the other kinds are prepared from the
        // full tokens or from their own parts.
        if (p.word == CommandWord::Standard || p.word == CommandWord::Def)
            p.arguments.assign(p.tokens.begin() + 1, p.tokens.end());
        if (p.word == CommandWord::If) {
            p.if_parts = std::make_shared<PreparedIf>(prepare_if(p.tokens));
        } else if (p.word == CommandWord::Let) {
            // The LET word is skipped, so LET A = 1 and A = 1 are prepared from the same tokens.
            p.assignment = std::make_shared<PreparedAssignment>(
                prepare_assignment(std::span<const Token>(p.tokens).subspan(1)));
        } else if (p.word == CommandWord::Assignment) {
            p.assignment = std::make_shared<PreparedAssignment>(prepare_assignment(p.tokens));
        } else if (p.word == CommandWord::For) {
            p.for_parts = std::make_shared<PreparedFor>(prepare_for(p.tokens));
        } else if (p.word == CommandWord::Next) {
            p.next_parts = std::make_shared<PreparedNext>(prepare_next(p.tokens));
        } else if (p.word == CommandWord::Gosub && p.tokens.size() >= 2) {
            // A bare GOSUB has no target to prepare, so its gosub_parts is not set here.
            p.gosub_parts = std::make_shared<PreparedGosub>(prepare_gosub(p.tokens));
        } else if (p.word == CommandWord::On) {
            p.on_parts = std::make_shared<PreparedOn>(prepare_on(p.tokens));
        } else if (p.word == CommandWord::Standard) {
            const std::u32string word = command_name(p.tokens.front());
            if (const StatementWord* statement = find_statement_word(word)) {
                p.execute = statement->execute;
                p.changes_program = statement->changes_program;
            }
            if (word == U"READ") p.read_parts = std::make_shared<PreparedRead>(prepare_read(p.arguments));
        }
    }
    return prepared;
}

PreparedGosub prepare_gosub(const TokenLine& tokens) {
    PreparedGosub gosub;
    gosub.target.assign(tokens.begin() + 1, tokens.end());
    gosub.fast_target = PreparedExpression::for_entry_point(gosub.target);
    if (gosub.fast_target && !gosub.fast_target->has_texts())
        if (const std::optional<double> constant = gosub.fast_target->constant(); constant && std::fabs(*constant) < 9.2e18)
            gosub.constant_line = static_cast<int64_t>(std::trunc(*constant));
    return gosub;
}

// A number outside the int64_t range cannot occur in the list, so it counts as not found.
std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers,
                                     const BigInt& line_number) {
    if (!line_number.fits_int64()) return std::nullopt;
    return line_position(sorted_line_numbers, line_number.as_int64());
}

// Returns the index in the list, not the line number, and needs the list in ascending order for
// the binary search. With 10, 20, 30, looking up 20 gives 1, while 25 lands on 30 and gives
// nullopt.
std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers, int64_t n) {
    auto found = std::lower_bound(sorted_line_numbers.begin(), sorted_line_numbers.end(), n);
    if (found == sorted_line_numbers.end() || *found != n) return std::nullopt;
    return found - sorted_line_numbers.begin();
}

BigInt integer_of_token(const Token& token) {
    if (token.is_integer()) return token.integer_value();
    if (token.is_double()) return read_integer(Value(token.double_value()));
    return read_integer(Value(token.text()));
}

std::string number_digits(const BigInt& value) { return value.to_string(); }

std::vector<TokenLine> InterpreterCore::_split_line_into_commands(const TokenLine& tokens) const {
    return split_line_into_commands(tokens);
}

// Splits and prepares the line anew on each call; nothing is kept for the next one.
bool InterpreterCore::_execute_single_line_commands(const VornixBasicLine& line_obj,
                                                      const std::vector<int64_t>& sorted_line_numbers) {
    if (line_obj.tokens.empty()) return false;
    return _execute_prepared_commands(line_obj, prepare_commands(split_line_into_commands(line_obj.tokens)),
                                      sorted_line_numbers);
}

// Tries the quick lookup first, where a negative position means it has no answer, and otherwise
// evaluates the target. Both routes check the return stack before call_line. It returns true
// whenever the call was made; a missing line is reported by throwing.
bool InterpreterCore::_execute_gosub(const PreparedGosub& gosub, const std::vector<int64_t>& sorted_line_numbers,
                                       int64_t cmd_index) {
    if (const int64_t position = quick_gosub_position(*this, gosub, sorted_line_numbers); position >= 0) {
        _ensure_return_stack_room();
        call_line(*this, position, cmd_index);
        return true;
    }
    Value target = evaluate_prepared(*this, gosub.fast_target, gosub.target);
    std::optional<int64_t> position;
    // Doubles within the int64_t range are truncated directly and looked up with the position
    // hint. Larger values, NaN and values of other types go through read_integer instead.
    if (const double* number = std::get_if<double>(&target); number && std::fabs(*number) < 9.2e18)
        position = line_position(sorted_line_numbers, static_cast<int64_t>(std::trunc(*number)), gosub.position_hint);
    else
        position = line_position(sorted_line_numbers, read_integer(target));
    if (!position)
        throw ValueError(format_message(_("Line %s for GOSUB does not exist."), {number_digits(read_integer(target))}));
    _ensure_return_stack_room();
    call_line(*this, *position, cmd_index);
    return true;
}

}  // namespace vornix
