// Lines typed in interactive mode: a numbered line edits the program, any other line is a
// direct command executed at once with the program's state.
#include <new>

#include "basic/errors.h"
#include "basic/execution_internal.h"
#include "basic/interpreter_core.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {

void InterpreterCore::run_command(const std::string& command_str) { run_command(utf8_to_u32(command_str)); }

void InterpreterCore::run_command(std::u32string_view command_str) {
    const std::u32string text = strip(command_str);
    if (text.empty()) return;
    std::vector<VornixBasicLine> lines = text_to_lines(text);
    if (lines.empty()) {
        host()->output(format_message(_("Syntax Error: %s"), {u32_to_utf8(text)}), {});
        return;
    }
    const VornixBasicLine& line = lines.front();

    if (line.line_number) {
        {
            std::lock_guard lock(state_mutex);
            if (line.tokens.empty())
                program_lines.erase(*line.line_number);
            else
                program_lines.insert_or_assign(*line.line_number, line);
            _invalidate_prepared_program();
            _sync_program_to_memory_map();
        }
        host()->update_editor();
        return;
    }

    ExecutionScope scope(*this);
    last_jump_from_next = false;
    std::shared_ptr<const PreparedProgram> program = _prepared_program(true);
    const std::vector<int64_t>& sorted_line_numbers = program->sorted_line_numbers;
    _is_running = true;

    // The resume position of a stopped program is set aside, so that this line starts at
    // its own first command, and put back unless the line moved the line index.
    const auto saved_resume = resume_from_cmd_index.exchange(NO_RESUME_INDEX);
    std::optional<StoppedBranch> saved_branch = std::move(_stopped_branch);
    _stopped_branch.reset();
    const int64_t saved_index = current_line_idx;
    bool keep_saved = true;
    bool restored = false;
    const auto restore_saved = [&] {
        if (restored) return;
        restored = true;
        if (keep_saved && current_line_idx == saved_index) {
            resume_from_cmd_index = saved_resume;
            _stopped_branch = std::move(saved_branch);
        } else {
            resume_from_cmd_index = NO_RESUME_INDEX;
            _stopped_branch.reset();
        }
    };

    const std::vector<PreparedCommand> commands = prepare_commands(split_line_into_commands(line.tokens));
    const std::u32string name = line.tokens.empty() ? std::u32string() : command_name(line.tokens.front());
    try {
        while (_is_running) {
            if (name == U"RUN") {
                std::optional<int64_t> start_line;
                if (line.tokens.size() >= 2) {
                    std::optional<BigInt> number;
                    try {
                        number = integer_of_token(line.tokens[1]);
                    } catch (const BasicError&) {
                    }
                    if (!number || !number->fits_int64()) {
                        host()->output(_("Invalid line number."), {});
                        break;
                    }
                    start_line = number->as_int64();
                }
                // The run starts afresh and owns the resume position from here on, also
                // when the window runs it before this call returns.
                restored = true;
                host()->start_run(start_line);
                break;
            }
            if (name == U"CONT") {
                if (!cont_is_possible) {
                    host()->output(_("Can't continue."), {});
                } else {
                    restore_saved();
                    _drop_branch_contexts();
                    scope.release();
                    // A host that does not continue runs leaves the line done.
                    if (!host()->continue_program()) _is_running = false;
                    return;
                }
                break;
            }
            if (name == U"END" || name == U"STOP") {
                cont_is_possible = name == U"STOP";
                if (name == U"END") keep_saved = false;
                break;
            }

            bool jumped = _execute_prepared_commands(line, commands, sorted_line_numbers);
            // A branch the line opened runs here to its end, one command at a time.
            while (then_context && _is_running) {
                if (_execute_next_then_command(sorted_line_numbers)) jumped = true;
            }
            if (jumped && last_jump_from_next) continue;
            if (jumped && (name == U"GOTO" || name == U"GOSUB")) {
                keep_saved = false;
                restore_saved();
                scope.release();
                // Without a host that starts it, the run goes on this thread.
                if (!host()->start_from_current_pos()) _run_execution_loop();
                return;
            }
            break;
        }
    } catch (const BasicShutdown&) {
        _drop_branch_contexts();
        _is_running = false;
        throw;
    } catch (const BasicError& error) {
        host()->output(format_message(_("ERROR: %s"), {error.message()}), {});
    } catch (const std::bad_alloc&) {
        host()->output(format_message(_("ERROR: %s"), {_("Out of memory.")}), {});
    }
    _drop_branch_contexts();
    restore_saved();
    _is_running = false;
}

}  // namespace vornix
