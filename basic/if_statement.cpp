// IF cond THEN a [ELSE b]: a branch that is a line number jumps, any other branch becomes a
// branch context whose commands the run loop executes one per line step.
#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

BranchCommands::BranchCommands(std::vector<TokenLine> leading_commands)
    : leading(prepare_commands(leading_commands)) {}
BranchCommands::BranchCommands(BranchCommands&&) noexcept = default;
BranchCommands::~BranchCommands() = default;

size_t BranchCommands::size() const { return leading.size() + (tail_begin < tail_end ? 1 : 0); }

BranchCommands::Tail::~Tail() { delete nested_if.load(std::memory_order_acquire); }

const PreparedIf& BranchCommands::Tail::nested(const BranchCommands& commands) const {
    if (const PreparedIf* ready = nested_if.load(std::memory_order_acquire)) return *ready;
    auto made = std::make_unique<const PreparedIf>(prepare_if(commands.line, commands.tail_begin, commands.tail_end));
    const PreparedIf* first = nullptr;
    if (nested_if.compare_exchange_strong(first, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *first;  // another thread prepared the same IF meanwhile
}

namespace {

// The tokens [begin, end) of `line` without the blank ones, when they are GOTO and a whole
// number that a double holds exactly: GOTO evaluates its number, which then reads the same.
std::optional<Token> goto_target(const TokenLine& line, size_t begin, size_t end) {
    std::vector<const Token*> words;
    for (size_t i = begin; i < end && words.size() <= 2; ++i)
        if (!is_blank_token(line[i])) words.push_back(&line[i]);
    if (words.size() != 2 || !words[0]->is_text() || words[0]->upper() != U"GOTO" || !words[1]->is_integer() ||
        !words[1]->integer_value().fits_int64())
        return std::nullopt;
    const int64_t number = words[1]->integer_value().as_int64();
    if (number < -(int64_t{1} << 53) || number > (int64_t{1} << 53)) return std::nullopt;
    return *words[1];
}

// The branch of the tokens [begin, end) of `line`.
PreparedBranch prepare_branch(const std::shared_ptr<const TokenLine>& line, size_t begin, size_t end) {
    PreparedBranch branch;
    if (begin >= end) return branch;
    const Token& first = (*line)[begin];
    if (end - begin == 1 && first.is_number()) {
        branch.jump_target = first;
    } else if (std::optional<Token> target = goto_target(*line, begin, end)) {
        // THEN GOTO n is THEN n, with GOTO's message for a line that does not exist.
        branch.jump_target = std::move(target);
        branch.written_as_goto = true;
    } else {
        size_t tail = 0;
        auto commands = std::make_shared<BranchCommands>(
            split_leading_commands(std::span<const Token>(*line).subspan(begin, end - begin), tail));
        if (begin + tail < end) {
            commands->line = line;
            commands->tail_begin = begin + tail;
            commands->tail_end = end;
            commands->tail = std::make_shared<BranchCommands::Tail>();
            const Token& word = (*line)[commands->tail_begin];
            commands->tail->is_if = word.is_text() && word.upper() == U"IF";
        }
        if (commands->size() > 0) branch.commands = std::move(commands);
    }
    if (branch.jump_target && branch.jump_target->is_integer() && branch.jump_target->integer_value().fits_int64())
        branch.jump_line_number = branch.jump_target->integer_value().as_int64();
    return branch;
}

}  // namespace

PreparedIf prepare_if(const TokenLine& if_tokens) {
    return prepare_if(std::make_shared<const TokenLine>(if_tokens), 0, if_tokens.size());
}

PreparedIf prepare_if(const std::shared_ptr<const TokenLine>& line, size_t begin, size_t end) {
    const std::span<const Token> if_tokens = std::span<const Token>(*line).subspan(begin, end - begin);
    const auto index_of = [&](std::span<const Token>::iterator it) { return begin + static_cast<size_t>(it - if_tokens.begin()); };
    PreparedIf parts;
    auto then = std::find_if(if_tokens.begin(), if_tokens.end(),
                             [](const Token& t) { return t.is_text() && t.upper() == U"THEN"; });
    if (then == if_tokens.end()) return parts;
    parts.has_then = true;
    auto condition_begin = if_tokens.empty() ? if_tokens.end() : if_tokens.begin() + 1;
    if (condition_begin > then) condition_begin = then;
    parts.condition.assign(condition_begin, then);
    parts.fast_condition = PreparedExpression::for_condition(parts.condition);

    // The ELSE of this IF is the first one met outside nested IFs; a nested IF without an
    // ELSE of its own is never closed, so every later ELSE belongs to the nested ones.
    // Each nested IF looks for its ELSE again through what follows it, so the nesting is
    // bounded: a typed line is not bounded as a program's line is, and without the bound a
    // line of many nested IFs would take time growing with the square of its length.
    auto actions = then + 1;
    auto else_of_this = if_tokens.end();
    int depth = 0;
    for (auto it = actions; it != if_tokens.end(); ++it) {
        if (!it->is_text()) continue;
        if (it->upper() == U"IF") {
            if (++depth >= MAX_IF_NESTING) {
                parts.too_deep = true;
                return parts;
            }
        } else if (it->upper() == U"ELSE") {
            if (depth == 0) {
                else_of_this = it;
                break;
            }
            --depth;
        }
    }
    parts.when_true = prepare_branch(line, index_of(actions), index_of(else_of_this));
    if (else_of_this != if_tokens.end()) parts.when_false = prepare_branch(line, index_of(else_of_this + 1), end);
    return parts;
}

bool InterpreterCore::_execute_if_statement(const TokenLine& if_tokens, const VornixBasicLine& line_obj,
                                              const std::vector<int64_t>& sorted_line_numbers,
                                              int64_t /*cmd_part_index*/) {
    return _execute_prepared_if(prepare_if(if_tokens), line_obj, sorted_line_numbers);
}

bool InterpreterCore::_execute_prepared_if(const PreparedIf& parts, const VornixBasicLine& line_obj,
                                             const std::vector<int64_t>& sorted_line_numbers) {
    if (!parts.has_then) throw ValueError(_("Invalid IF syntax: missing 'THEN' keyword."));
    if (parts.too_deep)
        throw RecursionError(format_message(_("IF statements nested too deeply (more than %d levels)."),
                                            {std::to_string(MAX_IF_NESTING)}));
    double fast;
    const bool truth = parts.fast_condition && parts.fast_condition->compute(*this, fast) ? fast != 0.0
                                                                                          : eval_bool(parts.condition);
    const PreparedBranch& branch = truth ? parts.when_true : parts.when_false;

    if (branch.jump_target) {
        auto position = branch.jump_line_number
                            ? line_position(sorted_line_numbers, *branch.jump_line_number, branch.jump_position_hint)
                            : line_position(sorted_line_numbers, integer_of_token(*branch.jump_target));
        if (!position) {
            throw ValueError(format_message(branch.written_as_goto ? _("Line %s does not exist.")
                                                                   : _("Target line %s does not exist."),
                                            {number_digits(integer_of_token(*branch.jump_target))}));
        }
        _jump_to(*position);
        _drop_branch_contexts();
        return true;
    }
    if (!branch.commands) return false;

    BranchContext opened{branch.commands, 0, line_obj.line_number};
    if (then_context) then_context_stack.push_back(std::move(*then_context));
    then_context = std::move(opened);
    return true;
}

bool InterpreterCore::_execute_next_then_command(const std::vector<int64_t>& sorted_line_numbers) {
    if (!then_context) return false;
    if (then_context->next_index >= static_cast<int64_t>(then_context->commands->size()) ||
        then_context->next_index < 0) {
        if (then_context_stack.empty()) {
            then_context.reset();
        } else {
            then_context = std::move(then_context_stack.back());
            then_context_stack.pop_back();
        }
        return false;
    }

    const int64_t index = then_context->next_index;
    then_context->next_index = index + 1;
    // Held here, so the command stays valid also when its statement replaces or drops the
    // context.
    const std::shared_ptr<const BranchCommands> commands = then_context->commands;
    // The statements below take the line for its number only.
    const VornixBasicLine line(then_context->line_number, {});
    if (static_cast<size_t>(index) >= commands->leading.size()) {
        // The REM that ends the branch does nothing; a nested IF is prepared over the shared line.
        if (!commands->tail->is_if) return false;
        bool jumped = _execute_prepared_if(commands->tail->nested(*commands), line, sorted_line_numbers);
        return jumped && !then_context;
    }
    const PreparedCommand& command = commands->leading[static_cast<size_t>(index)];
    if (command.tokens.empty()) return false;

    switch (command.word) {
        case CommandWord::If: {
            bool jumped = _execute_prepared_if(*command.if_parts, line, sorted_line_numbers);
            return jumped && !then_context;
        }
        case CommandWord::For:
            _execute_for(*command.for_parts, line, index, true);
            return false;
        case CommandWord::Def:
            _handle_def_fn(command.arguments);
            return false;
        case CommandWord::Gosub: {
            _ensure_return_stack_room();
            return_stack.emplace_back(*then_context);
            then_context.reset();
            const Value target = command.gosub_parts ? evaluate_prepared(*this, command.gosub_parts->fast_target,
                                                                         command.gosub_parts->target)
                                                     : _eval_expr_from_tokens(TokenLine{});
            BigInt number = read_integer(target);
            auto position = line_position(sorted_line_numbers, number);
            if (!position)
                throw ValueError(format_message(_("Line %s for GOSUB does not exist."), {number_digits(number)}));
            current_line_idx = *position;
            return true;
        }
        case CommandWord::Next:
            if (for_loop_stack.empty()) throw ValueError(_("NEXT without FOR."));
            return _execute_next(*command.next_parts);
        case CommandWord::On:
            return execute_on(*this, *command.on_parts, sorted_line_numbers, std::nullopt);
        case CommandWord::Goto:
        case CommandWord::Return:
        case CommandWord::End:
        case CommandWord::Stop:
        case CommandWord::New:
        case CommandWord::Run:
        case CommandWord::System:
            return _execute_jump(command.word, command.tokens, sorted_line_numbers, std::nullopt);
        case CommandWord::Let:
        case CommandWord::Assignment:
            _execute_assignment(*command.assignment);
            return false;
        case CommandWord::Standard:
            execute_standard(*this, command);
            return false;
        case CommandWord::Nothing:
            return false;
    }
    return false;
}

}  // namespace vornix
