// The statements that decide where the program continues: GOTO, RETURN, END, STOP, NEW,
// RUN, ON ERROR GOTO, ON ... GOTO/GOSUB, NEXT and SYSTEM; and the delimiter splitter.
#include <algorithm>
#include <limits>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/expression_evaluator.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

namespace {

// Where NEW and SYSTEM leave the line index: past every line of any program.
constexpr int64_t PAST_EVERY_LINE = std::numeric_limits<int64_t>::max();

// `word` must be written in capitals, as it is compared with the token's upper-case form.
bool is_word(const Token& token, const char32_t* word) { return token.is_text() && token.upper() == word; }

// The pieces are joined without blanks between them, so a name spread over several tokens comes
// out whole. An empty range gives an empty text.
std::u32string joined_text(TokenLine::const_iterator begin, TokenLine::const_iterator end) {
    std::u32string text;
    for (auto it = begin; it != end; ++it) text += it->is_text() ? it->text() : it->to_text();
    return strip(text);
}

// Being noreturn, it lets loop_number end without a value on the path where the variable holds a
// text.
[[noreturn]] void loop_text_error() { throw TypeError(_("Type mismatch: the FOR loop variable holds a text.")); }

inline double loop_number(const Value& value) {
    if (const double* number = std::get_if<double>(&value)) return *number;
    loop_text_error();
}

}  // namespace

namespace {

template <class T>
size_t bytes_of(const std::vector<T>& stack) {
    // Counts the room reserved, not the records in use: popping a record does not give memory
    // back.
    return stack.capacity() * sizeof(T);
}

}  // namespace

// Call this before pushing a record. It checks the count and charges the growth without touching
// the stack, so a refusal leaves the open GOSUBs as they were.
void InterpreterCore::_ensure_return_stack_room() {
    if (return_stack.size() >= MAX_RETURN_STACK)
        throw MemoryError(format_message(_("The GOSUB return stack is full: more than %s GOSUBs without RETURN."),
                                         {std::to_string(MAX_RETURN_STACK)}));
    charge_values(stack_growth(return_stack));
}

// The counterpart for FOR records, with the same rule: first this check, then the push.
void InterpreterCore::_ensure_for_stack_room() {
    if (for_loop_stack.size() >= MAX_FOR_STACK)
        throw MemoryError(format_message(_("The FOR stack is full: more than %s FOR loops without NEXT."),
                                         {std::to_string(MAX_FOR_STACK)}));
    charge_values(stack_growth(for_loop_stack));
}

// For callers that want an answer instead of an error: only a MemoryError becomes false, other
// exceptions pass on.
bool charge_stack_growth(InterpreterCore& in, size_t bytes) {
    try {
        in.charge_values(bytes);
        return true;
    } catch (const MemoryError&) {
        return false;
    }
}

// Adds up the memory from scratch by walking the variables, so its cost grows with their number.
// Plain numbers in scalars add nothing; only texts are counted there.
size_t InterpreterCore::held_value_bytes() const {
    size_t held = bytes_of(return_stack) + bytes_of(for_loop_stack) + bytes_of(then_context_stack) +
                  text_buffers.long_bytes();
    for (const auto& [key, value] : scalar_vars)
        if (const auto* text = std::get_if<std::u32string>(&value)) held += text_heap_bytes(*text);
    for (const auto& [key, array] : array_vars) held += array.data.held_bytes();
    return held;
}

void InterpreterCore::_charge_values_counted_afresh(size_t bytes) {
    // The storage kept for the next long text is given back before anything is refused.
    text_buffers.drop_long();
    // Counted after drop_long, because the sum includes those buffers.
    const size_t held = held_value_bytes();
    // The first test protects the unsigned subtraction, which would wrap to a huge number if more
    // than the budget were held. With a budget of 1000 and 900 held, a request for 100 passes and
    // leaves 0, while 101 is refused.
    if (held > value_memory_budget || bytes > value_memory_budget - held) {
        _value_budget_left = 0;
        throw MemoryError(_("Out of memory."));
    }
    _value_budget_left = value_memory_budget - held - bytes;
}

// The current branch and the stacked ones go together, so that after a jump to another line
// nothing of the old IF is resumed.
void InterpreterCore::_drop_branch_contexts() {
    then_context.reset();
    then_context_stack.clear();
}

bool InterpreterCore::_handle_jump_command(const TokenLine& tokens,
                                             const std::vector<int64_t>& sorted_line_numbers,
                                             std::optional<int64_t> cmd_index) {
    if (tokens.empty()) return false;
    return _execute_jump(command_word(tokens), tokens, sorted_line_numbers, cmd_index);
}

// `tokens` must hold at least the NEXT word itself. NEXT I, J gives two names; a bare NEXT gives
// one empty name, so the list is never empty.
PreparedNext prepare_next(const TokenLine& tokens) {
    PreparedNext next;
    auto piece = tokens.begin() + 1;
    for (auto it = piece;; ++it) {
        // The end is tested before the token is read, and it closes the last piece just as a comma
        // closes the others.
        if (it == tokens.end() || (it->is_text() && it->text() == U",")) {
            std::u32string written = joined_text(piece, it);
            std::u32string key = written.empty() ? std::u32string() : normalize_var_name(written);
            next.names.push_back({std::move(written), ScalarSlot(std::move(key))});
            if (it == tokens.end()) break;
            piece = it + 1;
        }
    }
    // Only a NEXT with a single piece gets one of these shapes; a list of names keeps the default.
    if (next.names.size() == 1)
        next.shape = next.names.front().written.empty() ? PreparedNext::Shape::Bare : PreparedNext::Shape::Named;
    return next;
}

// True means the command has settled where, or whether, the program goes on. False means no jump
// was made, as for a finished NEXT, an ON selector out of range or a word not handled here.
bool InterpreterCore::_execute_jump(CommandWord word, const TokenLine& tokens,
                                      const std::vector<int64_t>& sorted_line_numbers,
                                      const std::optional<int64_t>& cmd_index) {
    switch (word) {
        case CommandWord::Goto: {
            BigInt number = read_integer(_eval_expr_from_span(std::span<const Token>(tokens).subspan(1)));
            auto position = line_position(sorted_line_numbers, number);
            if (!position) throw ValueError(format_message(_("Line %s does not exist."), {number_digits(number)}));
            // Set only once the line is known to exist, so a failed GOTO leaves the position and
            // the open branches unchanged.
            current_line_idx = *position;
            _drop_branch_contexts();
            return true;
        }

        case CommandWord::Return: {
            if (return_stack.empty()) throw ValueError(_("RETURN without GOSUB."));
            // The record is moved out before pop_back destroys it. It is used up even if its line
            // turns out to be gone.
            ReturnRecord record = std::move(return_stack.back());
            return_stack.pop_back();
            if (auto* saved = std::get_if<BranchContext>(&record)) {
                std::optional<int64_t> position;
                // A saved branch names its line by number, so the index is looked up again in the
                // current list.
                if (saved->line_number) position = line_position(sorted_line_numbers, *saved->line_number);
                if (!position) {
                    // The branch was opened by a typed command, or its line is gone.
                    std::string shown = saved->line_number ? std::to_string(*saved->line_number) : "?";
                    throw ValueError(format_message(_("Line %s does not exist."), {shown}));
                }
                then_context = std::move(*saved);
                current_line_idx = *position;
                return true;
            }
            return_to_line(*this, std::get<LineReturnRecord>(record));
            return true;
        }

        case CommandWord::End:
            termination_reason = TerminationReason::Ended;
            is_running = false;
            // One past the last line: with three lines, indexes 0 to 2, this is 3.
            current_line_idx = static_cast<int64_t>(sorted_line_numbers.size());
            _drop_branch_contexts();
            cont_is_possible = false;
            // Drops a branch kept by an earlier STOP, matching cont_is_possible, which END has
            // just cleared.
            _stopped_branch.reset();
            return true;

        // With a command index at hand, a branch kept from an earlier STOP is cleared, so that it
        // cannot be mistaken for the place of this one.
        case CommandWord::Stop:
            // Inside a branch the dispatch has no command index to resume at; keep the branch
            // itself, already advanced past the STOP, so that CONT continues after it.
            if (!cmd_index && then_context)
                _stopped_branch = StoppedBranch{*then_context, then_context_stack};
            else
                _stopped_branch.reset();
            stop();
            cont_is_possible = true;
            return true;

        case CommandWord::New:
            host()->clear_program();
            reset();
            _invalidate_prepared_program();
            _stopped_branch.reset();
            termination_reason = TerminationReason::New;
            current_line_idx = PAST_EVERY_LINE;
            return true;

        case CommandWord::Run: {
            // The reset comes before the line number is looked at, so it has taken effect even
            // when RUN then rejects the number.
            _soft_reset();
            int64_t start = 0;
            if (tokens.size() >= 2) {
                std::optional<BigInt> number;
                try {
                    // A token that raises an error and one that yields no integer end alike:
                    // `number` stays empty, and RUN prints a message instead of raising an error.
                    number = integer_of_token(tokens[1]);
                } catch (const BasicError&) {
                }
                if (!number) {
                    cont_is_possible = false;
                    host()->output(_("Error: Invalid line number for RUN."), {});
                    return false;
                }
                auto program = _prepared_program(false);
                // The line is looked up in the program as prepared now, not in the list passed in.
                auto position = line_position(program->sorted_line_numbers, *number);
                if (!position) {
                    cont_is_possible = false;
                    host()->output(format_message(_("ERROR: Line %s does not exist."), {number_digits(*number)}), {});
                    return false;
                }
                start = *position;
            }
            current_line_idx = start;
            return true;
        }

        case CommandWord::On:
            return execute_on(*this, prepare_on(tokens), sorted_line_numbers, cmd_index);

        case CommandWord::Next:
            // Checked again for each name in _execute_next_general, since NEXT I, J may close the
            // last open loop with its first name.
            if (for_loop_stack.empty()) throw ValueError(_("NEXT without FOR."));
            return _execute_next(prepare_next(tokens));

        case CommandWord::System: {
            if (tts_queue) {
                // Shared ownership keeps the event alive for the speech side even if the wait
                // below times out first.
                auto spoken = std::make_shared<Event>();
                tts_queue->put(SpeechRequest::speak_blocking("Ahoj", pitch_period.load(), spoken));
                spoken->wait(std::chrono::duration<double>(SYSTEM_FAREWELL_TIMEOUT_SECONDS));
            }
            termination_reason = TerminationReason::Ended;
            _is_running = false;
            current_line_idx = PAST_EVERY_LINE;
            // Asked last, when the interpreter's own state already says that the program has
            // ended.
            host()->quit_app();
            return true;
        }

        default:
            return false;
    }

    return false;
}

// Only sorts the tokens and evaluates nothing; a missing GOTO or GOSUB is recorded and raised by
// execute_on.
PreparedOn prepare_on(const TokenLine& tokens) {
    PreparedOn on;
    // Four tokens are the least for this form, three words and some target; a shorter statement is
    // read as the selector form.
    if (tokens.size() >= 4 && is_word(tokens[1], U"ERROR") && is_word(tokens[2], U"GOTO")) {
        on.error_goto = true;
        on.error_target.assign(tokens.begin() + 3, tokens.end());
        return on;
    }
    auto keyword = std::find_if(tokens.begin(), tokens.end(),
                                [](const Token& t) { return is_word(t, U"GOTO") || is_word(t, U"GOSUB"); });
    if (keyword == tokens.end()) return on;
    on.has_keyword = true;
    on.is_gosub = is_word(*keyword, U"GOSUB");
    on.selector.assign(tokens.begin() + 1, keyword);
    on.fast_selector = PreparedExpression::for_entry_point(on.selector);
    for (auto it = keyword + 1; it != tokens.end(); ++it) {
        // Skips the commas. Targets are literal numbers, so ON X GOTO 10, 20 yields two of them.
        if (!it->is_number()) continue;
        on.targets.push_back(*it);
        // Added for each target, even one whose number does not fit, so that both lists share the
        // same indexes.
        PreparedOn::Line& line = on.target_lines.emplace_back();
        if (it->is_integer() && it->integer_value().fits_int64()) line.number = it->integer_value().as_int64();
    }
    return on;
}

bool execute_on(InterpreterCore& in, const PreparedOn& on, const std::vector<int64_t>& sorted_line_numbers,
                const std::optional<int64_t>& cmd_index) {
    // ON ERROR GOTO n
    if (on.error_goto) {
        BigInt number = read_integer(in._eval_expr_from_tokens(on.error_target));
        if (!line_position(sorted_line_numbers, number))
            throw ValueError(format_message(_("Line %s does not exist."), {number_digits(number)}));
        // The line number is stored, not its index. Having been found among the 64-bit line
        // numbers, it fits as_int64.
        in.on_error_goto_line = number.as_int64();
        return false;
    }

    // ON selector GOTO|GOSUB targets
    if (!on.has_keyword) throw ValueError(_("Invalid ON syntax: missing GOTO or GOSUB."));
    BigInt selector = read_integer(evaluate_prepared(in, on.fast_selector, on.selector));
    // A selector outside the list is no error: ON 0 or ON 3 with two targets goes on after the
    // statement. The fit is tested first, so as_int64 is asked only for numbers it can hold.
    if (!selector.fits_int64() || selector.as_int64() < 1 ||
        selector.as_int64() > static_cast<int64_t>(on.targets.size()))
        return false;
    const Token& target = on.targets[static_cast<size_t>(selector.as_int64() - 1)];
    // Only the chosen target is looked up, so a missing line elsewhere in the list goes unnoticed
    // until it is selected.
    auto position = line_position(sorted_line_numbers, integer_of_token(target));
    if (!position) {
        throw ValueError(format_named(_("Line %(target_line_num)s for ON/%(jump_mode)s does not exist."),
                                      {{"target_line_num", u32_to_utf8(target.to_text())},
                                       {"jump_mode", on.is_gosub ? "GOSUB" : "GOTO"}}));
    }
    if (on.is_gosub) {
        // Comes before both pushes and before then_context is reset, so a full stack leaves the
        // branch intact.
        in._ensure_return_stack_room();
        if (!cmd_index && in.then_context) {
            in.return_stack.emplace_back(*in.then_context);
            // The branch is copied to the return stack first; clearing it then lets the subroutine
            // start outside it, and RETURN puts it back.
            in.then_context.reset();
        } else {
            // Returning continues one command further: an ON at index 2 of its line records 3. The
            // depth of the FOR stack at the call is kept too.
            in.return_stack.emplace_back(LineReturnRecord{in.current_line_idx.load(), cmd_index.value_or(0) + 1,
                                                          in.for_loop_stack.size()});
        }
    } else {
        in._drop_branch_contexts();
    }
    in.current_line_idx = *position;
    return true;
}

bool InterpreterCore::_execute_next(const PreparedNext& next) {
    // When quick_next answers General it must have changed nothing, because the general steps then
    // carry out the whole NEXT.
    switch (general_steps_only() ? QuickNext::General : quick_next(*this, next)) {
        case QuickNext::Jumped: return true;
        case QuickNext::Ended: return false;
        case QuickNext::General: break;
    }
    return _execute_next_general(next);
}

bool InterpreterCore::_execute_next_general(const PreparedNext& next) {
    for (const PreparedNext::Name& name : next.names) {
        if (for_loop_stack.empty()) throw ValueError(_("NEXT without FOR."));
        // The loop this name closes; a bare NEXT closes the innermost one.
        if (!name.written.empty() && name.variable.key() != for_loop_stack.back().variable.key()) {
            size_t found = for_loop_stack.size();
            // Searches from the innermost loop outward. The decrement inside the test lets the
            // unsigned index visit 0 and then stop.
            for (size_t i = for_loop_stack.size(); i-- > 0;) {
                if (for_loop_stack[i].variable.key() == name.variable.key()) {
                    found = i;
                    break;
                }
            }
            if (found == for_loop_stack.size()) {
                throw ValueError(format_named(
                    _("Variable mismatch in FOR-NEXT: expected NEXT %(expected)s, found NEXT %(found)s"),
                    {{"expected", u32_to_utf8(for_loop_stack.back().variable_name)},
                     {"found", u32_to_utf8(name.written)}}));
            }
            for_loop_stack.resize(found + 1);
        }
        ForRecord& loop = for_loop_stack.back();
        // A loop marked this way is only taken off the stack; its variable is not stepped.
        if (loop.skip_loop) {
            for_loop_stack.pop_back();
            continue;
        }
        const ScalarSlot& slot = name.written.empty() ? loop.variable : name.variable;
        Value* variable = slot.find(scalar_vars);
        // A variable missing from the scalars counts as 0 and is created below. A text raises
        // here, before a value is stored.
        double current = variable ? loop_number(*variable) : 0.0;
        const double step = loop.step_value;
        const double end = loop.end_value;
        const double next_value = current + step;
        if (variable)
            *variable = next_value;
        else
            slot.assign(scalar_vars, next_value);
        const bool continues = loop_goes_on(next_value, step, end);
        if (continues && loop.in_context) {
            if (!then_context) {
                // The IF branch that holds this FOR has already ended: there is no
                // command list left to go back into.
                throw TypeError(format_message(
                    _("NEXT %s cannot go back to its FOR: the IF branch that holds the FOR has ended."),
                    {u32_to_utf8(loop.variable_name)}));
            }
            // The FOR stands in the branch's own command list, so going back means resuming at the
            // command after it, without changing lines.
            then_context->next_index = loop.cmd_part_index + 1;
            return true;
        }
        if (continues) {
            _jump_to(loop.loop_start_line_idx);
            // Relaxed order publishes the flag alone: a reader on another thread must not conclude
            // from it that other writes are visible.
            last_jump_from_next.store(true, std::memory_order_relaxed);
            // This FOR was not recorded as part of a branch, so going back to it leaves the branch
            // in which the NEXT stands.
            if (then_context) _drop_branch_contexts();
            return true;
        }
        for_loop_stack.pop_back();
    }
    // Each named loop has ended, so the program goes on after the NEXT.
    return false;
}

std::vector<TokenLine> InterpreterCore::_split_args_by_delimiter(const TokenLine& tokens,
                                                                   std::u32string_view delimiter) const {
    return split_tokens(tokens, delimiter);
}

}  // namespace vornix
