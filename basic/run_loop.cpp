// The run loop: line steps in chunks of five, paced to 40000 steps per second, paused by the
// window's pause event, errors reported once or diverted to ON ERROR GOTO; stop and CONT.
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/vornix_interpreter.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

using Clock = std::chrono::steady_clock;

void pace(Clock::time_point chunk_start) {
    using namespace std::chrono;
    const auto deadline = chunk_start + duration_cast<Clock::duration>(
                                            duration<double>(VornixInterpreter::TARGET_SECONDS_PER_CHUNK));
    const auto remaining = deadline - Clock::now();
    if (remaining <= Clock::duration::zero()) return;
    if (remaining > milliseconds(2)) std::this_thread::sleep_for(remaining - microseconds(1500));
    while (Clock::now() < deadline) {
    }
}

}  // namespace

ExecutionScope::ExecutionScope(VornixInterpreter& interpreter) : interpreter_(&interpreter) {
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

void VornixInterpreter::_invalidate_prepared_program() { _program_generation.fetch_add(1); }

PreparedProgram::PreparedProgram(uint64_t generation, const std::map<int64_t, VornixBasicLine>& program_lines)
    : generation(generation), commands_(program_lines.size()) {
    sorted_line_numbers.reserve(program_lines.size());
    lines.reserve(program_lines.size());
    for (const auto& [number, line] : program_lines) {
        sorted_line_numbers.push_back(number);
        lines.push_back(line);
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

std::shared_ptr<const PreparedProgram> VornixInterpreter::_prepared_program(bool rebuild) {
    std::lock_guard lock(state_mutex);
    const uint64_t generation = _program_generation.load();
    if (!rebuild && _prepared && _prepared->generation == generation) return _prepared;
    _prepared = std::make_shared<PreparedProgram>(generation, program_lines);
    return _prepared;
}

void VornixInterpreter::_report_running_state(bool running) {
    if (!set_running_state_callback) return;
    set_running_state_callback(running, running ? std::nullopt : termination_reason_text(termination_reason));
}

void VornixInterpreter::stop() {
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

void VornixInterpreter::resume_execution() {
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

void VornixInterpreter::_run_execution_loop() {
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
    if (current_line_idx >= static_cast<int64_t>(program->sorted_line_numbers.size()) && is_running &&
        output_callback) {
        output_callback(_("Error: Target line does not exist."), {});
        finish_early(TerminationReason::Error);
        return;
    }

    _is_running = true;
    _report_running_state(true);

    const auto line_count = [&] { return static_cast<int64_t>(program->sorted_line_numbers.size()); };
    // Only the thread running BASIC moves the line index; other threads only read it.
    const auto advance = [&] {
        current_line_idx.store(current_line_idx.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    };
    bool shutdown = false;
    while (!shutdown && current_line_idx < line_count() && _is_running) {
        if (pause_event) {
            pause_event->wait();
            if (!_is_running) break;
        }
        const bool paced = pacing_enabled.load(std::memory_order_relaxed);
        const auto chunk_start = paced ? Clock::now() : Clock::time_point();
        for (int step = 0; step < CHUNK_SIZE; ++step) {
            if (_program_generation.load(std::memory_order_relaxed) != program->generation)
                program = _prepared_program(false);
            const int64_t index = current_line_idx;
            if (index >= line_count() || index < 0 || !_is_running) break;

            const bool branch_step = then_context.has_value();
            try {
                if (branch_step) {
                    bool jumped = _execute_next_then_command(program->sorted_line_numbers);
                    if (!then_context && !jumped) advance();
                } else {
                    const auto position = static_cast<size_t>(index);
                    bool jumped = _execute_prepared_commands(program->lines[position], program->commands(position),
                                                             program->sorted_line_numbers);
                    if (!jumped && !then_context && _is_running) advance();
                }
                continue;
            } catch (const BasicShutdown&) {
                termination_reason = TerminationReason::Ended;
                _is_running = false;
                if (quit_app_callback) quit_app_callback();
                shutdown = true;
                break;
            } catch (const BasicError& error) {
                _handle_run_error(error.kind(), error.message(), branch_step, *program);
            } catch (const std::bad_alloc&) {
                _handle_run_error("MemoryError", _("Out of memory."), branch_step, *program);
            } catch (const std::length_error&) {
                _handle_run_error("MemoryError", _("Out of memory."), branch_step, *program);
            }
            break;
        }
        if (!shutdown && paced) pace(chunk_start);
    }

    if (_is_running && termination_reason == TerminationReason::None) termination_reason = TerminationReason::Ended;
    _is_running = false;
    scope.release();
    _report_running_state(false);
}

void VornixInterpreter::_handle_run_error(const char* kind, const std::string& message, bool branch_step,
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
    if (output_callback) {
        output_callback(format_named(_("ERROR on line %(line_num)s (type: %(err_type)s): %(err_msg)s"),
                                     {{"line_num", line_num}, {"err_type", kind}, {"err_msg", message}}),
                        {});
    }
    termination_reason = TerminationReason::Error;
    _is_running = false;
}

}  // namespace vornix
