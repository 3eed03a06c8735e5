// The run loop: line steps in chunks of five, paced to 40000 steps per second, paused by the
// window's pause event, errors reported once or diverted to ON ERROR GOTO; stop and CONT.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <stdexcept>
#include <thread>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

using Clock = std::chrono::steady_clock;

// Chunks taken as one by an unpaced run without a pause event.
constexpr int UNPACED_CHUNKS_AT_ONCE = 1024;

void pace(Clock::time_point chunk_start) {
    using namespace std::chrono;
    const auto deadline = chunk_start + duration_cast<Clock::duration>(
                                            duration<double>(InterpreterCore::TARGET_SECONDS_PER_CHUNK));
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero()) return;
    if (remaining > milliseconds(2)) std::this_thread::sleep_for(remaining - microseconds(1500));
    while (Clock::now() < deadline) {
    }
}

}  // namespace

ExecutionScope::ExecutionScope(InterpreterCore& interpreter) : interpreter_(&interpreter) {
    std::lock_guard lock(interpreter.state_mutex);
    if (interpreter._executing_depth++ == 0) interpreter._executing_thread = std::this_thread::get_id();
}

void ExecutionScope::release() {
    if (!interpreter_) return;
    std::lock_guard lock(interpreter_->state_mutex);
    if (interpreter_->_branch_drop_requested.exchange(false)) interpreter_->_drop_branch_contexts();
    if (--interpreter_->_executing_depth == 0) interpreter_->_executing_thread = std::thread::id();
    interpreter_ = nullptr;
}

void InterpreterCore::_invalidate_prepared_program() { _program_generation.fetch_add(1); }

PreparedProgram::PreparedProgram(uint64_t generation, const std::map<int64_t, VornixBasicLine>& program_lines)
    : generation(generation), commands_(program_lines.size()) {
    sorted_line_numbers.reserve(program_lines.size());
    lines.reserve(program_lines.size());
    for (const auto& [number, line] : program_lines) {
        sorted_line_numbers.push_back(number);
        // The run reads only the number and the tokens, which the copy shares.
        lines.push_back(VornixBasicLine::without_bytes(line));
    }
}

PreparedProgram::~PreparedProgram() {
    for (auto& slot : commands_) delete slot.load(std::memory_order_acquire);
}

const std::vector<PreparedCommand>& PreparedProgram::prepare_commands_at(size_t position) const {
    auto& slot = commands_[position];
    if (const auto* ready = slot.load(std::memory_order_acquire)) return *ready;
    auto made = std::make_unique<const std::vector<PreparedCommand>>(
        prepare_commands(split_line_into_commands(lines[position].tokens)));
    const std::vector<PreparedCommand>* first = nullptr;
    if (slot.compare_exchange_strong(first, made.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *made.release();
    return *first;  // another thread prepared the same commands meanwhile
}

std::shared_ptr<const PreparedProgram> InterpreterCore::_prepared_program(bool rebuild) {
    std::lock_guard lock(state_mutex);
    const uint64_t generation = _program_generation.load();
    if (!rebuild && _prepared && _prepared->generation == generation) return _prepared;
    _prepared = std::make_shared<PreparedProgram>(generation, program_lines);
    return _prepared;
}

void InterpreterCore::_report_running_state(bool running) {
    host()->set_running_state(running, running ? std::nullopt : termination_reason_text(termination_reason));
}

void InterpreterCore::stop() {
    external_interrupt = true;
    termination_reason = TerminationReason::Interrupted;
    _is_running = false;
    cont_is_possible = true;
    if (pause_event) pause_event->set();
    {
        // The thread executing BASIC owns the branch context while it runs; another thread
        // only asks it to drop the context, which it does before its run or command returns.
        std::lock_guard lock(state_mutex);
        if (_executing_depth > 0 && _executing_thread != std::this_thread::get_id())
            _branch_drop_requested = true;
        else
            _drop_branch_contexts();
    }
    last_jump_from_next = false;
    resume_from_cmd_index = NO_RESUME_INDEX;
}

void InterpreterCore::resume_execution() {
    cont_is_possible = false;
    termination_reason = TerminationReason::None;
    {
        std::lock_guard lock(state_mutex);
        if (_stopped_branch) {
            then_context = std::move(_stopped_branch->context);
            then_context_stack = std::move(_stopped_branch->stack);
            _stopped_branch.reset();
        }
    }
    _run_execution_loop();
}

// Where a line step begins in its line: after a NEXT that jumped back, past the FOR that
// the innermost loop was opened by (when it is this line's); after a RETURN or a STOP, at
// the command it left; else at the first command.
template <class LineNumber>
[[gnu::always_inline]] inline size_t InterpreterCore::_step_start(const LineNumber& line_number, bool from_next,
                                                                    int32_t resume) const {
    if (from_next) {
        if (!for_loop_stack.empty() && for_loop_stack.back().for_line_number == line_number)
            return static_cast<size_t>(for_loop_stack.back().cmd_part_index + 1);
        return 0;
    }
    if (resume != NO_RESUME_INDEX) return resume < 0 ? 0 : static_cast<size_t>(resume);
    return 0;
}

// Clears the flag that _step_start read as set.
[[gnu::always_inline]] inline void InterpreterCore::_take_step_flags(bool from_next, int32_t resume) {
    if (from_next)
        last_jump_from_next.store(false, std::memory_order_relaxed);
    else if (resume != NO_RESUME_INDEX)
        resume_from_cmd_index.store(NO_RESUME_INDEX, std::memory_order_relaxed);
}

// One line step of the general kind.
bool InterpreterCore::_execute_line_step(const VornixBasicLine& line_obj, const PreparedCommand* first,
                                           const PreparedCommand* last,
                                           const std::vector<int64_t>& sorted_line_numbers) {
    // A line without tokens has no commands; only such a line leaves the flags below as
    // they are.
    if (first == last && line_obj.tokens.empty()) return false;

    // Only the thread executing BASIC sets the two flags; stop, from another thread, only
    // clears them. So taking a flag needs no locked exchange: a clear that comes between the
    // read and the write leaves what the exchange before it would have left.
    const bool from_next = last_jump_from_next.load(std::memory_order_relaxed);
    const int32_t resume = from_next ? NO_RESUME_INDEX : resume_from_cmd_index.load(std::memory_order_relaxed);
    const size_t start = _step_start(line_obj.line_number, from_next, resume);
    _take_step_flags(from_next, resume);

    // The prepared commands never change while they run (a changed program is a new one).
    if (start >= static_cast<size_t>(last - first)) return false;
    return _execute_commands_from(line_obj, first, first + start, last, sorted_line_numbers);
}

// The commands of a line from `from` on, in order.
bool InterpreterCore::_execute_commands_from(const VornixBasicLine& line_obj, const PreparedCommand* first,
                                               const PreparedCommand* from, const PreparedCommand* last,
                                               const std::vector<int64_t>& sorted_line_numbers) {
    for (const PreparedCommand* at = from; at != last; ++at) {
        const PreparedCommand& command = *at;
        if (command.word == CommandWord::Nothing) continue;
        // Made only by the commands that need it.
        const auto cmd_index = [&]() __attribute__((always_inline)) { return static_cast<int64_t>(at - first); };
        bool jump = false;
        switch (command.word) {
            case CommandWord::If:
                jump = _execute_prepared_if(*command.if_parts, line_obj, sorted_line_numbers);
                break;
            case CommandWord::For:
                _execute_for(*command.for_parts, line_obj, cmd_index(), false);
                break;
            case CommandWord::Def:
                _handle_def_fn(command.arguments);
                break;
            case CommandWord::Gosub:
                if (!command.gosub_parts) throw ValueError(_("GOSUB missing target line number."));
                jump = _execute_gosub(*command.gosub_parts, sorted_line_numbers, cmd_index());
                break;
            case CommandWord::Next:
                switch (general_steps_only() ? QuickNext::General : quick_next(*this, *command.next_parts)) {
                    case QuickNext::Jumped: return true;
                    case QuickNext::Ended: break;
                    case QuickNext::General:
                        if (for_loop_stack.empty()) throw ValueError(_("NEXT without FOR."));
                        jump = _execute_next_general(*command.next_parts);
                        break;
                }
                break;
            case CommandWord::On:
                jump = execute_on(*this, *command.on_parts, sorted_line_numbers, cmd_index());
                break;
            case CommandWord::Goto:
            case CommandWord::Return:
            case CommandWord::End:
            case CommandWord::Stop:
            case CommandWord::Run:
            case CommandWord::New:
            case CommandWord::System:
                jump = _execute_jump(command.word, command.tokens, sorted_line_numbers, cmd_index());
                break;
            case CommandWord::Let:
            case CommandWord::Assignment:
                _execute_assignment(*command.assignment);
                break;
            case CommandWord::Standard:
                execute_standard(*this, command);
                break;
            case CommandWord::Nothing:
                break;
        }
        if (command.word == CommandWord::Stop)
            resume_from_cmd_index = static_cast<int32_t>(cmd_index() + 1);
        if (jump || then_context) return true;
    }
    return false;
}

bool InterpreterCore::_execute_prepared_commands(const VornixBasicLine& line_obj,
                                                   const std::vector<PreparedCommand>& commands,
                                                   const std::vector<int64_t>& sorted_line_numbers) {
    return _execute_line_step(line_obj, commands.data(), commands.data() + commands.size(), sorted_line_numbers);
}

namespace {

// What the run loop keeps of a line it has executed: where its prepared commands lie, so
// that a step finds them by the line's position alone. Small, so that a step finds it with
// a shift.
struct StepLine {
    const PreparedCommand* first = nullptr;
    const PreparedCommand* last = nullptr;
    const VornixBasicLine* line = nullptr;  // null until the line is first executed
    uint32_t count = 0;                     // last - first
    // Executed once, numbered and holding tokens: the quick step may take it. A line
    // without tokens has no commands and leaves the step's flags as they are, which the
    // general step does.
    bool quick = false;
    StepLine() = default;
    StepLine(const std::vector<PreparedCommand>& commands, const VornixBasicLine& line)
        : first(commands.data()), last(commands.data() + commands.size()), line(&line),
          count(static_cast<uint32_t>(commands.size())),
          quick(line.line_number && !line.tokens.empty() && commands.size() <= UINT32_MAX) {}
};
static_assert(sizeof(StepLine) == 32);

// Only the thread running BASIC moves the line index; other threads only read it.
inline void advance_line(InterpreterCore& in) {
    in.current_line_idx.store(in.current_line_idx.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

// What a command taken the quick way did: went on to the next command, jumped (or opened or
// left a branch context), or nothing at all, for the general way to do.
enum class Quick : unsigned char { Done, Jumped, General };

// Where a command stands: what FOR, GOSUB and an opened branch record of it. A command of
// a line reads it from the line's StepLine when it needs it, so that a step keeps nothing
// of it at hand; a command of a branch from the context's copy.
struct LinePlace {
    const StepLine& at;
    static constexpr bool in_branch = false;
    // Of its line.
    const std::optional<int64_t>& line_number() const { return at.line->line_number; }
    // The index of `command` in its line, asked only by the commands that record it.
    int64_t index(const PreparedCommand& command) const { return &command - at.first; }
};
struct BranchPlace {
    const std::optional<int64_t>& number;  // of the line that holds the branch
    const PreparedCommand* first;          // the first command of the branch
    static constexpr bool in_branch = true;
    const std::optional<int64_t>& line_number() const { return number; }
    int64_t index(const PreparedCommand& command) const { return &command - first; }
};

// The line numbers of the program a run executes, read where the run keeps them when a
// command needs them (so that a step keeps nothing of them at hand).
struct RunLines {
    const std::vector<int64_t>* const& held;
    const std::vector<int64_t>& operator*() const { return *held; }
};

// IF with a plain condition: the jump to a line that exists, the branch opened, or nothing.
template <class Place>
[[gnu::always_inline]] inline Quick quick_if(InterpreterCore& in, RunLines sorted_line_numbers,
                                             const PreparedIf& parts, const Place& place) {
    double truth;
    if (!parts.has_then || parts.too_deep || !parts.fast_condition || !parts.fast_condition->compute(in, truth))
        return Quick::General;
    const PreparedBranch& branch = truth != 0.0 ? parts.when_true : parts.when_false;
    if (branch.jump_target) {
        if (!branch.jump_line_number) return Quick::General;
        const std::optional<int64_t> position =
            line_position(*sorted_line_numbers, *branch.jump_line_number, branch.jump_position_hint);
        if (!position) return Quick::General;
        in._jump_to(*position);
        in._drop_branch_contexts();
        return Quick::Jumped;
    }
    if (!branch.commands) return Quick::Done;
    if (in.then_context) in.then_context_stack.push_back(std::move(*in.then_context));
    in.then_context = BranchContext{branch.commands, 0, place.line_number()};
    return Quick::Jumped;
}

// The GOSUB record of a call made at `place` (the branch context saved, for a call in a
// branch), once the return stack has room, and the jump to `position`.
template <class Place>
[[gnu::always_inline]] inline void quick_call(InterpreterCore& in, int64_t position, const Place& place,
                                              const PreparedCommand& command) {
    if constexpr (Place::in_branch) {
        in.return_stack.emplace_back(std::move(*in.then_context));
        in.then_context.reset();
        in._jump_to(position);
    } else {
        call_line(in, position, place.index(command));
    }
}

// ON selector GOTO|GOSUB to a line number that exists, or past its targets.
template <class Place>
[[gnu::always_inline]] inline Quick quick_on(InterpreterCore& in, RunLines sorted_line_numbers,
                                             const PreparedCommand& command, const Place& place) {
    const PreparedOn& on = *command.on_parts;
    double selector;
    if (on.error_goto || !on.has_keyword || !on.fast_selector || on.fast_selector->has_texts() ||
        !on.fast_selector->compute(in, selector) || !(std::fabs(selector) < 9.2e18))
        return Quick::General;
    const auto chosen = static_cast<int64_t>(std::trunc(selector));
    if (chosen < 1 || chosen > static_cast<int64_t>(on.targets.size())) return Quick::Done;
    const PreparedOn::Line& target = on.target_lines[static_cast<size_t>(chosen - 1)];
    if (!target.number) return Quick::General;
    const std::optional<int64_t> position = line_position(*sorted_line_numbers, *target.number, target.position_hint);
    if (!position) return Quick::General;
    if (on.is_gosub) {
        if (!room_for_one_more(in, in.return_stack, InterpreterCore::MAX_RETURN_STACK)) return Quick::General;
        quick_call(in, *position, place, command);
    } else {
        in._drop_branch_contexts();
        in._jump_to(*position);
    }
    return Quick::Jumped;
}

// One command the quick way, the same for a command of a line and of a branch: the usual
// NEXT, a FOR of numbers, an IF of a plain condition, a GOSUB or ON to a line number, a
// RETURN, an assignment of a number to a variable that holds one or to an element of a
// numeric array. Quick::General, with nothing done, for any other command or where the
// general way must decide (and report what is wrong). Nothing here can fail, and everything
// it does is done in the general way's order, so the two cannot be told apart.
template <class Place>
[[gnu::always_inline]] inline Quick quick_command(InterpreterCore& in, RunLines sorted_line_numbers,
                                                  const PreparedCommand& command, const Place& place) {
    switch (command.word) {
        case CommandWord::Nothing:
            return Quick::Done;
        case CommandWord::Next: {
            const ForRecord* loop = nullptr;
            double* variable = quick_next_variable(in, *command.next_parts, loop);
            if (!variable) return Quick::General;
            // A command of a line runs without a branch context: an IF that opens one ends the step.
            return step_innermost_loop<Place::in_branch>(in, *loop, *variable) == QuickNext::Jumped ? Quick::Jumped
                                                                                                     : Quick::Done;
        }
        case CommandWord::If:
            return quick_if(in, sorted_line_numbers, *command.if_parts, place);
        case CommandWord::For: {
            double start_value, end_value, step_value;
            const PreparedFor& parts = *command.for_parts;
            double* variable = quick_for_values(in, parts, start_value, end_value, step_value);
            if (!variable) return Quick::General;
            *variable = start_value;
            // Read before the record's name is copied (only this thread moves the index).
            const int64_t loop_start = in.current_line_idx.load(std::memory_order_relaxed);
            in.for_loop_stack.push_back(ForRecord{parts.variable_name, loop_start,
                                                  place.line_number(), place.index(command), end_value, step_value,
                                                  !loop_goes_on(start_value, step_value, end_value),
                                                  Place::in_branch, parts.variable});
            return Quick::Done;
        }
        case CommandWord::Gosub: {
            if (!command.gosub_parts) return Quick::General;
            const int64_t position = quick_gosub_position(in, *command.gosub_parts, *sorted_line_numbers);
            if (position < 0 || !room_for_one_more(in, in.return_stack, InterpreterCore::MAX_RETURN_STACK))
                return Quick::General;
            quick_call(in, position, place, command);
            return Quick::Jumped;
        }
        case CommandWord::Return: {
            if (in.return_stack.empty()) return Quick::General;
            ReturnRecord& back = in.return_stack.back();
            if (const auto* record = std::get_if<LineReturnRecord>(&back)) {
                const LineReturnRecord taken = *record;
                in.return_stack.pop_back();
                return_to_line(in, taken);
                return Quick::Jumped;
            }
            // Back into the branch that made the call.
            BranchContext& saved = std::get<BranchContext>(back);
            if (!saved.line_number) return Quick::General;
            const std::optional<int64_t> position = line_position(*sorted_line_numbers, *saved.line_number);
            if (!position) return Quick::General;
            in.then_context = std::move(saved);
            in.return_stack.pop_back();
            in._jump_to(*position);
            return Quick::Jumped;
        }
        case CommandWord::On:
            return quick_on(in, sorted_line_numbers, command, place);
        case CommandWord::Let:
        case CommandWord::Assignment: {
            const PreparedAssignment& assignment = *command.assignment;
            double number;
            if (assignment.is_scalar) {
                double* held = quick_assignment_target(in, assignment, number);
                if (!held) return Quick::General;
                *held = number;
                return Quick::Done;
            }
            BasicArray* array;
            size_t offset;
            if (!quick_element_target(in, assignment, number, array, offset)) return Quick::General;
            array->data.set_number(offset, number);
            return Quick::Done;
        }
        case CommandWord::Def:
        case CommandWord::Goto:
        case CommandWord::End:
        case CommandWord::Stop:
        case CommandWord::Run:
        case CommandWord::New:
        case CommandWord::System:
        case CommandWord::Standard:
            return Quick::General;
    }
    // Every word has its case above.
    __builtin_unreachable();
}

// A line step outside branches, its commands taken the quick way as far as they go: null
// when the step is done, else the command from which the general way goes on (the step's
// flags already taken, as the general step takes them before its first command).
[[gnu::always_inline]] inline const PreparedCommand* quick_line_step(InterpreterCore& in,
                                                                     RunLines sorted_line_numbers,
                                                                     const StepLine& at) {
    const bool from_next = in.last_jump_from_next.load(std::memory_order_relaxed);
    const int32_t resume =
        from_next ? InterpreterCore::NO_RESUME_INDEX : in.resume_from_cmd_index.load(std::memory_order_relaxed);
    // The line's commands are read where the StepLine holds them, as a command that calls
    // out leaves them there.
    const PreparedCommand* command = at.first;
    if (from_next || resume != InterpreterCore::NO_RESUME_INDEX) {
        // The line has a number: the comparison in _step_start asks only for the loop's.
        const size_t start = in._step_start(*at.line->line_number, from_next, resume);
        in._take_step_flags(from_next, resume);
        command = start >= at.count ? at.last : at.first + start;
    }
    const LinePlace place{at};
    for (; command != at.last; ++command) {
        switch (quick_command(in, sorted_line_numbers, *command, place)) {
            case Quick::Done: continue;
            case Quick::Jumped: return nullptr;
            case Quick::General: return command;
        }
    }
    // As after a line that did not jump.
    if (in._is_running.load(std::memory_order_relaxed)) advance_line(in);
    return nullptr;
}

// A step of the branch context the quick way: its next command, or its end; false, with
// nothing done, when the general step must take it.
[[gnu::always_inline]] inline bool quick_branch_step(InterpreterCore& in,
                                                     RunLines sorted_line_numbers) {
    BranchContext& context = *in.then_context;
    const BranchCommands& commands = *context.commands;
    const int64_t index = context.next_index;
    if (index < 0 || static_cast<size_t>(index) >= commands.size()) {
        // The branch has ended: the branch it was opened in goes on, or the line after it.
        if (in.then_context_stack.empty()) {
            in.then_context.reset();
            advance_line(in);
        } else {
            in.then_context = std::move(in.then_context_stack.back());
            in.then_context_stack.pop_back();
        }
        return true;
    }
    // Copied: the command may save or replace the context.
    const std::optional<int64_t> line_number = context.line_number;
    const BranchPlace place{line_number, commands.leading.data()};
    // Counted past the command before it runs, as the general step does: the command may
    // save or replace the context.
    context.next_index = index + 1;
    Quick done;
    if (static_cast<size_t>(index) < commands.leading.size())
        done = quick_command(in, sorted_line_numbers, commands.leading[static_cast<size_t>(index)], place);
    else if (!commands.tail->is_if)
        done = Quick::Done;  // the REM that ends the branch
    else
        done = quick_if(in, sorted_line_numbers, commands.tail->nested(commands), place);
    if (done == Quick::General) {
        context.next_index = index;
        return false;
    }
    if (done == Quick::Done && !in.then_context) advance_line(in);
    return true;
}

enum class StepEnd : unsigned char { Next, Stop, Shutdown };

// One step of any kind, its errors reported or diverted to ON ERROR GOTO (then the chunk
// ends); out of the run loop, which keeps only the quick steps. With `from`, the line step
// the quick way began goes on at that command.
[[gnu::noinline]] StepEnd general_step(InterpreterCore& in, const PreparedProgram& program, StepLine& at,
                                       size_t position, const PreparedCommand* from = nullptr) {
    const bool branch_step = in.then_context.has_value();
    try {
        if (branch_step) {
            bool jumped = in._execute_next_then_command(program.sorted_line_numbers);
            if (!in.then_context && !jumped) advance_line(in);
        } else {
            if (!at.line) at = StepLine(program.commands(position), program.lines[position]);
            bool jumped = from ? in._execute_commands_from(*at.line, at.first, from, at.last, program.sorted_line_numbers)
                               : in._execute_line_step(*at.line, at.first, at.last, program.sorted_line_numbers);
            if (!jumped && !in.then_context && in._is_running.load(std::memory_order_relaxed)) advance_line(in);
        }
        return StepEnd::Next;
    } catch (const BasicShutdown&) {
        in.termination_reason = TerminationReason::Ended;
        in._is_running = false;
        in.host()->quit_app();
        return StepEnd::Shutdown;
    } catch (const BasicError& error) {
        in._handle_run_error(error.kind(), error.message(), branch_step, program);
    } catch (const std::bad_alloc&) {
        in._handle_run_error("MemoryError", _("Out of memory."), branch_step, program);
    } catch (const std::length_error&) {
        in._handle_run_error("MemoryError", _("Out of memory."), branch_step, program);
    }
    return StepEnd::Stop;
}

// The program a run executes and what the run keeps of its lines; made afresh when the
// program changes.
struct RunProgram {
    std::shared_ptr<const PreparedProgram> program;
    std::vector<StepLine> step_lines;
    // What a step reads of them, where the step reads it: the run loop keeps only the
    // interpreter and this at hand.
    StepLine* step_line = nullptr;
    uint64_t line_count = 0;
    uint64_t generation = 0;
    const std::vector<int64_t>* sorted_line_numbers = nullptr;

    void take(std::shared_ptr<const PreparedProgram> taken) {
        program = std::move(taken);
        step_lines.assign(program->lines.size(), StepLine{});
        step_line = step_lines.data();
        line_count = program->sorted_line_numbers.size();
        generation = program->generation;
        sorted_line_numbers = &program->sorted_line_numbers;
    }
};

// The line steps of one chunk, up to `steps` (CHUNK_SIZE, or more where nothing happens
// between chunks); fewer when the program ends, stops or fails. True when the application
// is to close. A function of its own, so that the few values a step needs stay in
// registers; one for the quick steps and one for the general step alone.
template <bool quick_steps>
[[gnu::noinline]] bool run_chunk(InterpreterCore& interpreter, RunProgram& run, int steps) {
    for (int left = steps; left > 0; --left) {
        // The interpreter's fields are reached from its address at each step: the compiler
        // would otherwise take the addresses of a few of them once, before the loop, and
        // keep them on the stack, to be read back at every step.
        InterpreterCore* self = &interpreter;
        asm("" : "+r"(self));
        InterpreterCore& in = *self;
        if (in._program_generation.load(std::memory_order_relaxed) != run.generation) [[unlikely]]
            run.take(in._prepared_program(false));
        const int64_t index = in.current_line_idx.load(std::memory_order_relaxed);
        // One comparison for both ends: a negative index is a very large one unsigned.
        if (static_cast<uint64_t>(index) >= run.line_count || !in._is_running.load(std::memory_order_relaxed)) break;
        const auto position = static_cast<size_t>(index);
        StepLine& at = run.step_line[position];
        const PreparedCommand* from = nullptr;
        if constexpr (quick_steps) {
            if (in.then_context.has_value()) {
                if (quick_branch_step(in, RunLines{run.sorted_line_numbers})) [[likely]]
                    continue;
            } else if (at.quick) [[likely]] {
                from = quick_line_step(in, RunLines{run.sorted_line_numbers}, at);
                if (!from) [[likely]]
                    continue;
            }
        }
        const StepEnd end = general_step(in, *run.program, at, position, from);
        if (end == StepEnd::Next) continue;
        return end == StepEnd::Shutdown;
    }
    return false;
}

}  // namespace

void InterpreterCore::_run_execution_loop() {
    ExecutionScope scope(*this);
    // Statements of a program, as opposed to a typed command, keep their files inside the
    // programs folder (SAVE).
    struct ProgramRun {
        std::atomic<bool>& flag;
        explicit ProgramRun(std::atomic<bool>& f) : flag(f) { flag = true; }
        ~ProgramRun() { flag = false; }
    } program_run(running_program);
    std::shared_ptr<const PreparedProgram> program = _prepared_program(true);
    _stopped_branch.reset();

    // The window is already in the running state when CONT or a direct GOTO starts a run,
    // so the early ends below report a start and an end like every other run.
    const auto finish_early = [&](TerminationReason reason) {
        _is_running = false;
        if (termination_reason == TerminationReason::None) termination_reason = reason;
        _report_running_state(true);
        _report_running_state(false);
    };
    if (program->sorted_line_numbers.empty()) {
        finish_early(TerminationReason::Ended);
        return;
    }
    if (current_line_idx >= static_cast<int64_t>(program->sorted_line_numbers.size()) && is_running) {
        host()->output(_("Error: Target line does not exist."), {});
        finish_early(TerminationReason::Error);
        return;
    }

    _is_running = true;
    _report_running_state(true);

    RunProgram run;
    run.take(std::move(program));
    const bool quick_steps = !general_steps_only();
    bool shutdown = false;
    while (!shutdown && current_line_idx < static_cast<int64_t>(run.program->sorted_line_numbers.size()) &&
           _is_running) {
        if (pause_event) {
            pause_event->wait();
            if (!_is_running) break;
        }
        const bool paced = pacing_enabled.load(std::memory_order_relaxed);
        const auto chunk_start = paced ? Clock::now() : Clock::time_point();
        // With no pause event to wait on and no pacing, nothing happens between two chunks
        // (a stop is seen before every step all the same): many run as one.
        const int steps = paced || pause_event ? CHUNK_SIZE : CHUNK_SIZE * UNPACED_CHUNKS_AT_ONCE;
        shutdown = quick_steps ? run_chunk<true>(*this, run, steps) : run_chunk<false>(*this, run, steps);
        if (!shutdown && paced) pace(chunk_start);
    }

    if (_is_running && termination_reason == TerminationReason::None) termination_reason = TerminationReason::Ended;
    _is_running = false;
    scope.release();
    _report_running_state(false);
}

void InterpreterCore::_handle_run_error(const char* kind, const std::string& message, bool branch_step,
                                          const PreparedProgram& program) {
    const auto& sorted = program.sorted_line_numbers;
    if (on_error_goto_line) {
        if (auto position = line_position(sorted, *on_error_goto_line)) {
            current_line_idx = *position;
            _drop_branch_contexts();
            return;
        }
    }
    cont_is_possible = false;
    std::string line_num = "?";
    if (branch_step) {
        if (then_context)
            line_num = then_context->line_number ? std::to_string(*then_context->line_number) : "?";
        else
            line_num = _("in THEN/ELSE block");
    } else {
        const int64_t index = current_line_idx;
        if (index >= 0 && index < static_cast<int64_t>(sorted.size()))
            line_num = std::to_string(sorted[static_cast<size_t>(index)]);
    }
    host()->output(format_named(_("ERROR on line %(line_num)s (type: %(err_type)s): %(err_msg)s"),
                                {{"line_num", line_num}, {"err_type", kind}, {"err_msg", message}}),
                   {});
    termination_reason = TerminationReason::Error;
    _is_running = false;
}

}  // namespace vornix
