// Cutting a line into its commands, preparing them once, and executing the commands of one
// line in order; GOSUB at line level is executed here.
#include <unordered_map>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/token_tables.h"
#include "basic/vornix_interpreter.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {

const std::unordered_map<std::u32string, CommandWord>& statement_words() {
    static const std::unordered_map<std::u32string, CommandWord> words = {
        {U"IF", CommandWord::If},         {U"FOR", CommandWord::For},
        {U"DEF", CommandWord::Def},       {U"GOSUB", CommandWord::Gosub},
        {U"NEXT", CommandWord::Next},     {U"GOTO", CommandWord::Goto},
        {U"RETURN", CommandWord::Return}, {U"END", CommandWord::End},
        {U"STOP", CommandWord::Stop},     {U"ON", CommandWord::On},
        {U"RUN", CommandWord::Run},       {U"NEW", CommandWord::New},
        {U"SYSTEM", CommandWord::System}, {U"LET", CommandWord::Let},
    };
    return words;
}

}  // namespace

bool is_blank_token(const Token& token) {
    if (!token.is_text()) return false;
    for (char32_t c : token.text())
        if (!is_space(c)) return false;
    return true;
}

std::u32string command_name(const Token& first) {
    return first.is_text() ? first.upper() : to_upper(first.to_text());
}

CommandWord command_word(const TokenLine& command) {
    std::u32string name = command_name(command.front());
    const auto& words = statement_words();
    if (auto found = words.find(name); found != words.end()) return found->second;
    // A statement word of _handle_standard_command is never an assignment either: SAY A = B
    // speaks, and CURSOR, LIST, RENUM and KEY$ are not in COMMAND_KEYWORDS.
    if (!COMMAND_KEYWORDS.contains(name) && !VornixInterpreter::_is_standard_statement_word(name)) {
        for (const Token& token : command)
            if (token.is_text() && token.text() == U"=") return CommandWord::Assignment;
    }
    return CommandWord::Standard;
}

std::vector<TokenLine> split_line_into_commands(const TokenLine& tokens) {
    std::vector<TokenLine> commands;
    TokenLine current;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (is_blank_token(token)) continue;
        if (token.is_text() && (token.upper() == U"REM" || token.upper() == U"IF")) {
            if (!current.empty()) commands.push_back(std::move(current));
            commands.emplace_back(tokens.begin() + static_cast<std::ptrdiff_t>(i), tokens.end());
            return commands;
        }
        if (token.is_text() && token.text().size() > 1 && token.text().back() == U':') {
            current.emplace_back(token.text().substr(0, token.text().size() - 1));
            commands.push_back(std::move(current));
            current.clear();
        } else if (token.is_text() && token.text() == U":") {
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
        for (const Token& token : command)
            if (!is_blank_token(token)) p.tokens.push_back(token);
        if (p.tokens.empty()) continue;
        p.word = command_word(p.tokens);
        if (p.word == CommandWord::If) {
            p.if_parts = std::make_shared<PreparedIf>(prepare_if(p.tokens));
        } else if (p.word == CommandWord::Let) {
            p.assignment = std::make_shared<PreparedAssignment>(
                prepare_assignment(std::span<const Token>(p.tokens).subspan(1)));
        } else if (p.word == CommandWord::Assignment) {
            p.assignment = std::make_shared<PreparedAssignment>(prepare_assignment(p.tokens));
        }
    }
    return prepared;
}

Value evaluate_prepared(VornixInterpreter& interpreter, const std::optional<PreparedExpression>& prepared,
                        const TokenLine& tokens) {
    if (prepared)
        if (std::optional<double> value = prepared->evaluate(interpreter)) return *value;
    return interpreter._eval_expr_from_tokens(tokens);
}

std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers,
                                     const BigInt& line_number) {
    if (!line_number.fits_int64()) return std::nullopt;
    int64_t n = line_number.as_int64();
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

std::vector<TokenLine> VornixInterpreter::_split_line_into_commands(const TokenLine& tokens) const {
    return split_line_into_commands(tokens);
}

bool VornixInterpreter::_execute_single_line_commands(const VornixBasicLine& line_obj,
                                                      const std::vector<int64_t>& sorted_line_numbers) {
    if (line_obj.tokens.empty()) return false;
    return _execute_prepared_commands(line_obj, prepare_commands(split_line_into_commands(line_obj.tokens)),
                                      sorted_line_numbers);
}

bool VornixInterpreter::_execute_prepared_commands(const VornixBasicLine& line_obj,
                                                   const std::vector<PreparedCommand>& commands,
                                                   const std::vector<int64_t>& sorted_line_numbers) {
    if (line_obj.tokens.empty()) return false;

    // Only this thread sets the two flags (stop clears them), so a plain read first spares
    // the locked exchange on the lines that have nothing to resume.
    size_t start = 0;
    if (last_jump_from_next.load() && last_jump_from_next.exchange(false)) {
        if (!for_loop_stack.empty() && for_loop_stack.back().for_line_number == line_obj.line_number)
            start = static_cast<size_t>(for_loop_stack.back().cmd_part_index + 1);
    } else if (auto resume = resume_from_cmd_index.load() ? resume_from_cmd_index.exchange(std::nullopt)
                                                          : std::nullopt) {
        start = *resume < 0 ? 0 : static_cast<size_t>(*resume);
    }

    for (size_t index = start; index < commands.size(); ++index) {
        const PreparedCommand& command = commands[index];
        if (command.tokens.empty()) continue;
        const auto cmd_index = static_cast<int64_t>(index);
        bool jump = false;
        switch (command.word) {
            case CommandWord::If:
                jump = _execute_prepared_if(*command.if_parts, line_obj, sorted_line_numbers);
                break;
            case CommandWord::For:
                _handle_for_loop(command.tokens, line_obj, cmd_index, false);
                break;
            case CommandWord::Def:
                _handle_def_fn(TokenLine(command.tokens.begin() + 1, command.tokens.end()));
                break;
            case CommandWord::Gosub: {
                if (command.tokens.size() < 2) throw ValueError(_("GOSUB missing target line number."));
                Value target = _eval_expr_from_span(std::span<const Token>(command.tokens).subspan(1));
                BigInt number = read_integer(target);
                auto position = line_position(sorted_line_numbers, number);
                if (!position)
                    throw ValueError(format_message(_("Line %s for GOSUB does not exist."), {number_digits(number)}));
                return_stack.emplace_back(LineReturnRecord{current_line_idx.load(), cmd_index + 1,
                                                           for_loop_stack.size()});
                current_line_idx = *position;
                jump = true;
                break;
            }
            case CommandWord::Next:
            case CommandWord::Goto:
            case CommandWord::Return:
            case CommandWord::End:
            case CommandWord::Stop:
            case CommandWord::On:
            case CommandWord::Run:
            case CommandWord::New:
            case CommandWord::System:
                jump = _handle_jump_command(command.tokens, sorted_line_numbers, cmd_index);
                break;
            case CommandWord::Let:
            case CommandWord::Assignment: {
                const PreparedAssignment& assignment = *command.assignment;
                if (!assignment.has_equals) throw ValueError(_("Invalid syntax in assignment statement."));
                _store_assignment(assignment,
                                  evaluate_prepared(*this, assignment.fast_expression, assignment.expression));
                break;
            }
            case CommandWord::Standard: {
                _handle_standard_command(command.tokens, line_obj, cmd_index);
                // These statements can change the program's lines while it runs.
                const std::u32string& word = command.tokens.front().upper();
                if (word == U"POKE" || word == U"RENUM" || word == U"LOAD") _invalidate_prepared_program();
                break;
            }
        }
        if (command.word == CommandWord::Stop)
            resume_from_cmd_index = static_cast<int32_t>(cmd_index + 1);
        if (jump || then_context) return true;
    }
    return false;
}

}  // namespace vornix
