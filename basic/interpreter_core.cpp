/*
 * Manages the state an interpreter holds between statements: creating it, wiping it fully or
 * partly, and filling it with a program. Both resets and loading hold state_mutex throughout,
 * whereas the host pointer and the programs folder have mutexes of their own. Work that needs the
 * host goes through a HostCall, whose count lets a change of host wait until no call is in
 * progress. DepthGuard objects similarly count nested evaluation levels by scope and raise an
 * error at the limit.
 */
#include "basic/interpreter_core.h"

#include "basic/expression_tree.h"

#include "basic/errors.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

// None has no text and gives nullopt, so a caller can tell "no reason yet" from the named ones.
std::optional<std::string> termination_reason_text(TerminationReason reason) {
    switch (reason) {
        case TerminationReason::Ended:
            return "ended";
        case TerminationReason::Interrupted:
            return "interrupted";
        case TerminationReason::Error:
            return "error";
        case TerminationReason::New:
            return "new";
        case TerminationReason::None:
            break;
    }
    return std::nullopt;
}

InterpreterCore::InterpreterCore(InterpreterServices services)
    : tts_queue(services.tts_queue),
      sound_queue(services.sound_queue),
      memory_map(services.memory_map),
      pause_event(services.pause_event),
      expression_trees(std::make_shared<ExpressionTreeCache>()) {}

namespace {
// Answers every call with the defaults of BasicHost.
class NoHost final : public BasicHost {};
// Used by HostCall when no host is set, so host_ of a call is never null.
NoHost no_host;
}  // namespace

// Counting the call and taking the pointer happen under one lock. Were they separate, set_host
// could see a count of 0 and return while this call was about to use the replaced host.
InterpreterCore::HostCall::HostCall(InterpreterCore& interpreter) : interpreter_(interpreter) {
    std::lock_guard lock(interpreter.host_mutex_);
    ++interpreter.host_calls_;
    host_ = interpreter.host_ ? interpreter.host_ : &no_host;
}

InterpreterCore::HostCall::~HostCall() {
    std::lock_guard lock(interpreter_.host_mutex_);
    if (--interpreter_.host_calls_ == 0) interpreter_.host_idle_.notify_all();
}

// Blocks until the count is 0, so it must not be called from within a HostCall on the same thread:
// that call could not end.
void InterpreterCore::set_host(BasicHost* host) {
    std::unique_lock lock(host_mutex_);
    host_ = host;
    // Calls begun before go on with the host they took; the replaced one may go once they end.
    host_idle_.wait(lock, [this] { return host_calls_ == 0; });
}

// Clears the pointer only if `host` is still the current one, so a late removal leaves a newer
// host in place. It waits either way, since an earlier call may still be using `host`.
void InterpreterCore::remove_host(BasicHost* host) {
    std::unique_lock lock(host_mutex_);
    if (host_ == host) host_ = nullptr;
    host_idle_.wait(lock, [this] { return host_calls_ == 0; });
}

void InterpreterCore::set_programs_folder(std::string folder) {
    std::lock_guard lock(_programs_folder_mutex);
    _programs_folder = std::move(folder);
}

std::string InterpreterCore::programs_folder() const {
    std::lock_guard lock(_programs_folder_mutex);
    return _programs_folder;
}

void InterpreterCore::reset() {
    std::lock_guard lock(state_mutex);
    scalar_vars.clear();
    array_vars.clear();
    program_lines.clear();

    current_line_idx = 0;
    data_pointer = 0;
    data_values.clear();
    // The stacks give back their room too, which the value budget counts.
    decltype(return_stack)().swap(return_stack);
    then_context.reset();
    decltype(then_context_stack)().swap(then_context_stack);
    decltype(for_loop_stack)().swap(for_loop_stack);
    user_functions.clear();

    sound_length = 4;
    sound_shape = 0;
    last_jump_from_next = false;
    resume_from_cmd_index = NO_RESUME_INDEX;
    _is_running = false;
    output_mode = 0;
    pending_print_separator.reset();
    cont_is_possible = false;
    termination_reason = TerminationReason::None;
    current_print_col = 0;
    current_print_row = 0;
    pitch_period = 56;
    external_interrupt = false;
    last_rnd_value.reset();

    port_state.clear();
    _rtc_latch.reset();
    _program_ram_valid = false;
    _program_ram_dirty = false;
    _program_ram_end_exclusive.reset();
    on_error_goto_line.reset();
}

// Unlike reset, keeps the program, its data_values and the user functions; only data_pointer goes
// back to 0.
void InterpreterCore::_soft_reset() {
    std::lock_guard lock(state_mutex);
    scalar_vars.clear();
    array_vars.clear();
    text_buffers.drop_long();
    decltype(return_stack)().swap(return_stack);
    decltype(then_context_stack)().swap(then_context_stack);
    decltype(for_loop_stack)().swap(for_loop_stack);
    data_pointer = 0;
    then_context.reset();
    cont_is_possible = false;
    pending_print_separator.reset();
    current_print_col = 0;
    current_print_row = 0;
    pitch_period = 56;
    last_rnd_value.reset();
    on_error_goto_line.reset();
}

// The new map is built aside and then moved in. A repeated number keeps its last line: 10, 20, 10
// gives two lines, with the third one's text under 10.
void InterpreterCore::load_program(std::vector<VornixBasicLine> list_of_basic_lines) {
    std::lock_guard lock(state_mutex);
    std::map<int64_t, VornixBasicLine> lines;
    for (auto& line : list_of_basic_lines) {
        // Only numbered lines make a program; an unnumbered line is a direct command and has
        // no key to be kept under.
        if (!line.line_number) continue;
        const int64_t number = *line.line_number;
        // Lines come in ascending order from files and listings: each goes at the end.
        lines.insert_or_assign(lines.end(), number, std::move(line));
    }
    program_lines = std::move(lines);
    data_values.clear();
    data_pointer = 0;
    _preprocess_data_statements();
    _sync_program_to_memory_map();
}

void InterpreterCore::raise_too_deep() {
    throw RecursionError(format_message(_("Expression nested too deeply (more than %d levels)."),
                                        {std::to_string(MAX_EXPRESSION_DEPTH)}));
}

// Checks before counting: a constructor that throws gets no destructor call, so an earlier
// increment would never be undone. Exactly MAX_EXPRESSION_DEPTH guards can be alive at once.
InterpreterCore::DepthGuard::DepthGuard(InterpreterCore& interpreter)
    : interpreter_(interpreter) {
    if (interpreter_.expression_depth_ >= MAX_EXPRESSION_DEPTH) raise_too_deep();
    ++interpreter_.expression_depth_;
}

InterpreterCore::DepthGuard::~DepthGuard() { --interpreter_.expression_depth_; }

}  // namespace vornix
