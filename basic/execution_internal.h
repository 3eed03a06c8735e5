// What the execution files share and nobody else needs: the statement words the dispatch
// tells apart, the per-line preparation the run loop keeps between steps, and the
// conversions of a value or token into a line number.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/prepared_expression.h"
#include "basic/program_line.h"
#include "basic/token.h"
#include "basic/value_conversions.h"
#include "basic/variables.h"
#include "basic/interpreter_core.h"
#include "basic/bigint.h"

namespace vornix {

// The statement a command is, from the upper-cased text of its first token.
enum class CommandWord : unsigned char {
    If, For, Def, Gosub, Next, Goto, Return, End, Stop, On, Run, New, System, Let,
    Assignment,  // a word outside COMMAND_KEYWORDS with a "=" token among the command's
    Standard,    // everything else goes to _handle_standard_command
    Nothing,     // a prepared command without tokens (between two colons), which does nothing
};

// The word of a command that holds at least one token.
CommandWord command_word(const TokenLine& command);
// The word as the line dispatch upper-cases it: a number gives its text (a command that
// begins with 10 reports 10).
std::u32string command_name(const Token& first);

// One statement word: which command it is and, for a Standard one, the statement that
// carries it out, given the tokens after the word (null for the words the line executor
// carries out itself).
using StatementFunction = void (*)(InterpreterCore&, const TokenLine&);
struct StatementWord {
    CommandWord word;
    StatementFunction execute;
    bool changes_program = false;  // POKE, RENUM and LOAD can change the program's lines
};
// The entry of an upper-cased statement word, or null when the word is no statement.
const StatementWord* find_statement_word(const std::u32string& upper_word);

// A string token that is empty or only white space.
bool is_blank_token(const Token& token);

// One side of an IF: nothing, a line to jump to, or commands to open as a branch.
struct PreparedBranch {
    std::optional<Token> jump_target;
    std::optional<int64_t> jump_line_number;  // the target when it is a whole number of 64 bits
    mutable int64_t jump_position_hint = -1;  // where jump_line_number was found last
    bool written_as_goto = false;  // THEN GOTO n: a missing line gets GOTO's message
    std::shared_ptr<const BranchCommands> commands;  // null when there are none
};

// IF cond THEN a ELSE b taken apart once. `has_then` false means the IF fails with its
// syntax error each time it runs, `too_deep` (branches not taken apart) with its nesting's.
struct PreparedIf {
    bool has_then = false;
    bool too_deep = false;
    TokenLine condition;
    std::optional<PreparedExpression> fast_condition;
    PreparedBranch when_true;
    PreparedBranch when_false;
};
// How many IFs one line may nest, far more than a program's line holds; a line that nests
// more is a RecursionError.
constexpr int MAX_IF_NESTING = 4096;
PreparedIf prepare_if(const TokenLine& if_tokens);
// The same for the tokens [begin, end) of `line`, which its branches share.
PreparedIf prepare_if(const std::shared_ptr<const TokenLine>& line, size_t begin, size_t end);

// An assignment taken apart once: the target before the first "=", the expression after it.
struct PreparedAssignment {
    bool has_equals = false;
    TokenLine target;
    TokenLine expression;
    std::u32string scalar_key;  // the target's variable key, for a scalar and an array alike
    ScalarSlot scalar;          // the same key, used when the target is a plain scalar
    ArraySlot array;            // the same key, used when the target is an array element
    bool is_scalar = false;
    // A string variable given itself with more text joined on (A$=A$+B$+...): the texts
    // are appended to the variable where it is held instead of building a new one.
    bool appends_to_target = false;
    std::optional<PreparedExpression> fast_expression;
    // An array element's index expressions, cut at the commas outside parentheses.
    std::vector<TokenLine> index_pieces;
    std::vector<std::optional<PreparedExpression>> fast_indices;
};
PreparedAssignment prepare_assignment(std::span<const Token> tokens);

// FOR v = a TO b [STEP s] taken apart once. `valid` false means the FOR fails with its
// syntax error each time it runs.
struct PreparedFor {
    bool valid = false;
    std::u32string variable_name;  // as written, token texts joined and stripped
    ScalarSlot variable;           // its key in scalar_vars
    bool has_step = false;
    TokenLine start, end, step;    // an empty piece is worth 0
    std::optional<PreparedExpression> fast_start, fast_end, fast_step;
};
PreparedFor prepare_for(const TokenLine& tokens);

// NEXT [v [, w ...]] taken apart once: each piece between the commas, joined and stripped,
// and the variable key it names (for an empty piece, the innermost loop's is used).
struct PreparedNext {
    struct Name {
        std::u32string written;
        ScalarSlot variable;
    };
    std::vector<Name> names;
    // NEXT v, or a bare NEXT: names holds one, which is written or empty; Other for a list.
    enum class Shape : unsigned char { Named, Bare, Other };
    Shape shape = Shape::Other;
};
PreparedNext prepare_next(const TokenLine& tokens);

// What the usual NEXT did: jumped back to its loop, or ended the loop (its record popped);
// General when it did nothing and _execute_next_general must decide.
enum class QuickNext : unsigned char { General, Ended, Jumped };
// The usual NEXT, taken at every turn of a loop: one name, or none, that closes the
// innermost loop, which is neither skipped nor inside an IF branch and holds a number in its
// variable. It is told without comparing keys: the name closes the innermost loop when its
// variable is held at the same place as the loop's. The loop variable's number, or null
// (nothing done) when _execute_next_general must decide, and through `innermost` the loop's
// record; innermost_loop_variable decides for the one name of such a NEXT.
[[gnu::always_inline]] inline double* innermost_loop_variable(InterpreterCore& in, const PreparedNext::Name& name,
                                                               bool named, const ForRecord*& innermost) {
    if (in.for_loop_stack.empty()) [[unlikely]]
        return nullptr;
    ForRecord& loop = in.for_loop_stack.back();
    innermost = &loop;
    Value* variable = loop.variable.find(in.scalar_vars);
    if (!variable || loop.skip_loop || loop.in_context ||
        (named && name.variable.find(in.scalar_vars) != variable)) [[unlikely]]
        return nullptr;
    return std::get_if<double>(variable);
}
[[gnu::always_inline]] inline double* quick_next_variable(InterpreterCore& in, const PreparedNext& next,
                                                           const ForRecord*& innermost) {
    if (next.shape == PreparedNext::Shape::Other) [[unlikely]]
        return nullptr;
    return innermost_loop_variable(in, next.names.front(), next.shape == PreparedNext::Shape::Named, innermost);
}
// Whether a loop whose variable has come to `value` goes on: not yet past its end, in the
// direction of its step.
[[gnu::always_inline]] inline bool loop_goes_on(double value, double step, double end) {
    return (step >= 0 && value <= end) || (step < 0 && value >= end);
}
// The step of the innermost loop, whose variable's number quick_next_variable gave: jumps
// back to the FOR, or ends the loop (its record popped). `may_have_branch` false where the
// caller knows no branch context is open.
template <bool may_have_branch = true>
[[gnu::always_inline]] inline QuickNext step_innermost_loop(InterpreterCore& in, const ForRecord& loop,
                                                            double& variable) {
    const double step = loop.step_value;
    const double end = loop.end_value;
    const double next_value = variable + step;
    variable = next_value;
    if (loop_goes_on(next_value, step, end)) {
        in._jump_to(loop.loop_start_line_idx);
        in.last_jump_from_next.store(true, std::memory_order_relaxed);
        if constexpr (may_have_branch)
            if (in.then_context) [[unlikely]]
                in._drop_branch_contexts();
        return QuickNext::Jumped;
    }
    in.for_loop_stack.pop_back();
    return QuickNext::Ended;
}
[[gnu::always_inline]] inline QuickNext quick_next(InterpreterCore& in, const PreparedNext& next) {
    const ForRecord* loop = nullptr;
    double* variable = quick_next_variable(in, next, loop);
    return variable ? step_innermost_loop(in, *loop, *variable) : QuickNext::General;
}

// The number an assignment gives to a plain variable, through `number`, when its prepared
// expression answers; false (nothing done) otherwise.
[[gnu::always_inline]] inline bool quick_assignment_value(InterpreterCore& in, const PreparedAssignment& assignment,
                                                         double& number) {
    return assignment.has_equals && assignment.is_scalar && assignment.fast_expression &&
           !assignment.fast_expression->has_texts() && assignment.fast_expression->compute(in, number);
}
// The same, with where the variable holds a number already; null (nothing done) also when
// the variable is to be made or changes kind.
[[gnu::always_inline]] inline double* quick_assignment_target(InterpreterCore& in,
                                                              const PreparedAssignment& assignment, double& number) {
    if (!quick_assignment_value(in, assignment, number)) return nullptr;
    Value* place = assignment.scalar.find(in.scalar_vars);
    return place ? std::get_if<double>(place) : nullptr;
}
// What one more entry of `stack` takes: nothing while it has room, else the room it grows by
// (it doubles).
template <class T>
size_t stack_growth(const std::vector<T>& stack) {
    return stack.size() < stack.capacity() ? 0 : std::max<size_t>(stack.capacity(), 1) * sizeof(T);
}
// charge_values for the growth of a stack, false (nothing taken) where it would fail.
bool charge_stack_growth(InterpreterCore& in, size_t bytes);
// Whether one more record can be pushed: below the stack's bound, and the growth of a full
// stack charged to the value budget as _ensure_for_stack_room and _ensure_return_stack_room
// charge it. False, with nothing taken, at the bound or when the budget is spent: the
// general way then reports the error.
template <class Stack>
[[gnu::always_inline]] inline bool room_for_one_more(InterpreterCore& in, const Stack& stack, size_t bound) {
    if (stack.size() >= bound) [[unlikely]]
        return false;
    if (stack.size() < stack.capacity()) [[likely]]
        return true;
    return charge_stack_growth(in, stack_growth(stack));
}

// The start, end and step of a FOR whose prepared expressions give numbers, and the place
// of its variable when that holds a number; null (nothing done) when the general way must
// decide, also when its record could not be pushed (the FOR stack at its bound or its
// growth beyond the budget) or not without allocating (a name longer than a text holds in
// place). When the result is not null, the growth of the stack has been charged.
[[gnu::always_inline]] inline double* quick_for_values(InterpreterCore& in, const PreparedFor& parts,
                                                       double& start, double& end, double& step) {
    const auto number = [&](const std::optional<PreparedExpression>& fast, double& value)
                            __attribute__((always_inline)) {
        return fast && !fast->has_texts() && fast->compute(in, value);
    };
    const size_t in_place = std::u32string().capacity();
    if (!parts.valid || parts.variable_name.size() > in_place || parts.variable.key().size() > in_place)
        return nullptr;
    step = 1.0;
    if ((parts.has_step && !number(parts.fast_step, step)) || !number(parts.fast_start, start) ||
        !number(parts.fast_end, end))
        return nullptr;
    Value* place = parts.variable.find(in.scalar_vars);
    double* variable = place ? std::get_if<double>(place) : nullptr;
    // Charged last, when nothing else can send the FOR the general way (which charges again).
    if (!variable || !room_for_one_more(in, in.for_loop_stack, InterpreterCore::MAX_FOR_STACK)) return nullptr;
    return variable;
}
// The same for an element of a numeric array that exists, of up to three indices: the
// array and the element's position, when the prepared value and indices answer and every
// index lies within its bound; false (nothing done) when the general way must decide, which
// also reports what is wrong. What the prepared expressions compute has no effects, so
// computing them here first changes nothing the general way then does.
[[gnu::always_inline]] inline bool quick_element_target(InterpreterCore& in, const PreparedAssignment& assignment,
                                                        double& number, BasicArray*& array, size_t& offset) {
    const size_t count = assignment.index_pieces.size();
    if (!assignment.has_equals || assignment.is_scalar || count == 0 || count > 3 || assignment.target.empty() ||
        !assignment.fast_expression || assignment.fast_expression->has_texts() ||
        !assignment.fast_expression->compute(in, number))
        return false;
    array = assignment.array.find(in.array_vars);
    if (!array || array->is_string) return false;
    const std::optional<size_t> position = array->element_position(count, [&](size_t i) -> std::optional<int64_t> {
        const std::optional<PreparedExpression>& fast_index = assignment.fast_indices[i];
        double index;
        if (!fast_index || fast_index->has_texts() || !fast_index->compute(in, index)) return std::nullopt;
        return index_within_64_bits(index);
    });
    if (!position) return false;
    offset = *position;
    return true;
}
// The assignment of a number to a plain variable, carried out when its prepared expression
// answers; false (nothing done) when the general way must do it.
[[gnu::always_inline]] inline bool quick_assign(InterpreterCore& in, const PreparedAssignment& assignment) {
    double number;
    if (!quick_assignment_value(in, assignment, number)) return false;
    assignment.scalar.assign_number(in.scalar_vars, number);
    return true;
}

// RETURN to the line of a GOSUB made at line level, its record already taken off the
// return stack: the branch context and the loops opened since the GOSUB are dropped, and
// the line step goes on after the GOSUB.
inline void return_to_line(InterpreterCore& in, const LineReturnRecord& record) {
    in.then_context.reset();
    while (in.for_loop_stack.size() > record.for_depth) in.for_loop_stack.pop_back();
    in._jump_to(record.line_idx);
    // Only the thread executing BASIC sets it (stop only clears it), so no locked exchange
    // is needed.
    in.resume_from_cmd_index.store(static_cast<int32_t>(record.cmd_index), std::memory_order_release);
}

// GOSUB target: the expression after the word.
struct PreparedGosub {
    TokenLine target;
    std::optional<PreparedExpression> fast_target;
    // The line number of a target written as one number, which its prepared expression
    // always gives (outside the evaluation of an expression).
    std::optional<int64_t> constant_line;
    mutable int64_t position_hint = -1;  // where the target was found last
};
PreparedGosub prepare_gosub(const TokenLine& tokens);

// Where a GOSUB goes when its prepared target gives the number of a line that exists, or -1
// (nothing done) when the general evaluation must decide.
[[gnu::always_inline]] inline int64_t quick_gosub_position(InterpreterCore& in, const PreparedGosub& gosub,
                                                           const std::vector<int64_t>& sorted_line_numbers);
// The GOSUB itself, to the line at `position`, once the return stack has room: the record to
// come back to the command after `cmd_index`, and the jump.
inline void call_line(InterpreterCore& in, int64_t position, int64_t cmd_index) {
    in.return_stack.emplace_back(
        LineReturnRecord{in.current_line_idx.load(std::memory_order_relaxed), cmd_index + 1, in.for_loop_stack.size()});
    in._jump_to(position);
}

// ON ERROR GOTO n, or ON selector GOTO|GOSUB targets, taken apart once.
struct PreparedOn {
    bool error_goto = false;  // ON ERROR GOTO, with the tokens after GOTO
    TokenLine error_target;
    bool has_keyword = false;  // GOTO or GOSUB found; without it the ON fails each time
    bool is_gosub = false;
    TokenLine selector;
    std::optional<PreparedExpression> fast_selector;
    std::vector<Token> targets;  // the number tokens after the keyword
    // The same targets as line numbers, where a token is a whole number of 64 bits.
    struct Line {
        std::optional<int64_t> number;
        mutable int64_t position_hint = -1;  // where the number was found last
    };
    std::vector<Line> target_lines;
};
PreparedOn prepare_on(const TokenLine& tokens);
// ON; `cmd_index` as for _execute_jump.
bool execute_on(InterpreterCore& in, const PreparedOn& on, const std::vector<int64_t>& sorted_line_numbers,
                const std::optional<int64_t>& cmd_index);

// READ's targets, cut at the commas outside parentheses once.
struct PreparedRead {
    struct Target {
        TokenLine group;       // the target's tokens
        std::u32string name;   // its first token's text
        ScalarSlot variable;   // a plain variable's key
        bool text = false;     // the name ends in "$"
        bool element = false;  // an array element: NAME ( ... )
    };
    std::vector<Target> targets;
};
PreparedRead prepare_read(const TokenLine& args);
void execute_prepared_read(InterpreterCore& in, const PreparedRead& read);

// One command of a program line with its blank tokens dropped.
struct PreparedCommand {
    CommandWord word = CommandWord::Standard;
    TokenLine tokens;
    std::shared_ptr<const PreparedIf> if_parts;                   // IF only
    std::shared_ptr<const PreparedAssignment> assignment;         // LET and assignments
    std::shared_ptr<const PreparedFor> for_parts;                 // FOR only
    std::shared_ptr<const PreparedNext> next_parts;               // NEXT only
    std::shared_ptr<const PreparedGosub> gosub_parts;             // GOSUB with a target only
    std::shared_ptr<const PreparedOn> on_parts;                   // ON only
    std::shared_ptr<const PreparedRead> read_parts;               // READ only
    // A statement of the statement table (Standard), resolved once: null when the word
    // names none, which is an error each time the command runs.
    StatementFunction execute = nullptr;
    TokenLine arguments;           // Standard and DEF: the tokens after the word
    bool changes_program = false;  // as its statement word says
};

// The last command of an IF branch: a REM, which does nothing, or a nested IF.
struct BranchCommands::Tail {
    Tail() = default;
    ~Tail();
    Tail(const Tail&) = delete;
    Tail& operator=(const Tail&) = delete;
    // The nested IF, prepared the first time it is asked for (by any thread).
    const PreparedIf& nested(const BranchCommands& commands) const;

    bool is_if = false;

private:
    mutable std::atomic<const PreparedIf*> nested_if{nullptr};  // owned
};

// A Standard command: its statement given the tokens after the word (then the prepared
// program made afresh when the statement can change the lines), or the error of a word
// that names none.
void execute_standard(InterpreterCore& interpreter, const PreparedCommand& command);

// The program as the run loop executes it: the ascending line numbers and, at the same
// positions, a copy of each line and its commands split and prepared. Built under
// state_mutex from program_lines, so the thread running BASIC never reads program_lines
// while another thread edits it; replaced as a whole when the program changes.
struct PreparedProgram {
    PreparedProgram(uint64_t generation, const std::map<int64_t, VornixBasicLine>& program_lines);
    ~PreparedProgram();
    PreparedProgram(const PreparedProgram&) = delete;
    PreparedProgram& operator=(const PreparedProgram&) = delete;

    // The commands of the line at `position`, prepared the first time they are asked for:
    // a run executes few of a long program's lines, a typed command none. Any thread may
    // ask; the commands of a line are prepared from its tokens alone, so the same whoever
    // asks first.
    const std::vector<PreparedCommand>& commands(size_t position) const {
        // Asked at every line step: once prepared, the commands are answered here.
        if (const auto* ready = commands_[position].load(std::memory_order_acquire)) return *ready;
        return prepare_commands_at(position);
    }

    uint64_t generation = 0;
    std::vector<int64_t> sorted_line_numbers;
    std::vector<VornixBasicLine> lines;

private:
    const std::vector<PreparedCommand>& prepare_commands_at(size_t position) const;

    mutable std::vector<std::atomic<const std::vector<PreparedCommand>*>> commands_;  // owned
};

// The commands of a token line (as _split_line_into_commands cuts them), prepared.
std::vector<TokenLine> split_line_into_commands(const TokenLine& tokens);
// The commands before the first REM or IF, and through `tail` the position of that REM or
// IF (the last command runs from there to the end), or tokens.size() when there is none.
std::vector<TokenLine> split_leading_commands(std::span<const Token> tokens, size_t& tail);
std::vector<PreparedCommand> prepare_commands(const std::vector<TokenLine>& split);

// The value of an expression: the prepared form when it answers, else the general evaluator
// over its tokens.
inline Value evaluate_prepared(InterpreterCore& interpreter, const std::optional<PreparedExpression>& prepared,
                               const TokenLine& tokens) {
    if (prepared) {
        if (prepared->has_texts()) {
            Value value;
            if (prepared->compute_value(interpreter, value)) return value;
        } else {
            double number;
            if (prepared->compute(interpreter, number)) return number;
        }
    }
    return interpreter._eval_expr_from_tokens(tokens);
}

// The position of a line number in the ascending list, or nothing when it is not a line.
std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers,
                                     const BigInt& line_number);
std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers, int64_t line_number);
// The same, trying the position `hint` first and leaving the answer there. The guess is
// checked against the list, so a stale one (after the program changed) only costs the search.
inline std::optional<int64_t> line_position(const std::vector<int64_t>& sorted_line_numbers, int64_t line_number,
                                            int64_t& hint) {
    if (hint >= 0 && static_cast<size_t>(hint) < sorted_line_numbers.size() &&
        sorted_line_numbers[static_cast<size_t>(hint)] == line_number)
        return hint;
    std::optional<int64_t> position = line_position(sorted_line_numbers, line_number);
    if (position) hint = *position;
    return position;
}
inline int64_t quick_gosub_position(InterpreterCore& in, const PreparedGosub& gosub,
                                    const std::vector<int64_t>& sorted_line_numbers) {
    int64_t line_number;
    if (gosub.constant_line && in.expression_depth() == 0) [[likely]] {
        line_number = *gosub.constant_line;
    } else {
        double number;
        if (!gosub.fast_target || gosub.fast_target->has_texts() || !gosub.fast_target->compute(in, number) ||
            !(std::fabs(number) < 9.2e18))
            return -1;
        line_number = static_cast<int64_t>(std::trunc(number));
    }
    const std::optional<int64_t> position = line_position(sorted_line_numbers, line_number, gosub.position_hint);
    return position ? *position : -1;
}
// Integer reading of a number token or a text token.
BigInt integer_of_token(const Token& token);
// Decimal digits of an integer reading, as messages show it.
std::string number_digits(const BigInt& value);

// Marks the calling thread as the one executing BASIC for as long as it lives (nested
// scopes of one thread count). On leaving, it drops the branch context that stop asked
// another thread to drop. release() ends the scope early, before a run is handed to
// another thread, so nothing is touched after the hand-over.
class ExecutionScope {
public:
    explicit ExecutionScope(InterpreterCore& interpreter);
    ~ExecutionScope() { release(); }
    ExecutionScope(const ExecutionScope&) = delete;
    ExecutionScope& operator=(const ExecutionScope&) = delete;
    void release();

private:
    InterpreterCore* interpreter_;
};

}  // namespace vornix
