// LIST reads the stored program aloud line by line, EDIT hands one line to the input field,
// MODE switches the speaking of output on or off, KEY$ as a statement empties the key buffer.
#include <mutex>
#include <vector>

#include "basic/errors.h"
#include "basic/expression_evaluator.h"
#include "basic/statements_internal.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"

namespace vornix {
namespace {

// A program that exists only as editor text is loaded first; that load resets the
// interpreter. Errors of the editor's side are not the statement's.
void sync_from_editor_if_empty(InterpreterCore& in) {
    if (!in.program_lines.empty()) return;
    try {
        in.host()->sync_program_from_editor();
    } catch (const BasicShutdown&) {
        throw;
    } catch (const std::exception&) {
    }
}

void list_output(InterpreterCore& in, const std::string& text) {
    OutputOptions options;
    options.add_newline = true;
    options.pitch = in.pitch_period;
    in.host()->output(text, options);
}

// Reports the end of a listing that was announced as a run, whatever ended it.
class RunningStateAnnouncement {
public:
    explicit RunningStateAnnouncement(InterpreterCore& in) : in_(in) {
        if (in_._is_running) return;
        announced_ = true;
        try {
            in_.host()->set_running_state(true, std::nullopt);
        } catch (...) {
        }
    }
    ~RunningStateAnnouncement() {
        if (!announced_) return;
        try {
            in_.host()->set_running_state(false, std::nullopt);
        } catch (...) {
        }
    }
    RunningStateAnnouncement(const RunningStateAnnouncement&) = delete;
    RunningStateAnnouncement& operator=(const RunningStateAnnouncement&) = delete;

private:
    InterpreterCore& in_;
    bool announced_ = false;
};

}  // namespace

void execute_list(InterpreterCore& in, const TokenLine& args) {
    std::optional<int64_t> start_line;
    if (!args.empty()) {
        try {
            start_line = int64_value_of(in, args);
        } catch (const ValueError&) {
            throw ValueError(_("LIST: invalid parameter."));
        } catch (const TypeError&) {
            throw ValueError(_("LIST: invalid parameter."));
        }
    }

    sync_from_editor_if_empty(in);
    if (in.program_lines.empty()) {
        list_output(in, "");
        return;
    }
    if (in._refresh_program_lines_from_memory_if_needed(false)) in._invalidate_prepared_program();

    // A copy, so that the listing (which waits for speech) holds no lock while the window
    // may change the program.
    std::vector<VornixBasicLine> lines;
    {
        std::lock_guard lock(in.state_mutex);
        for (const auto& [number, line] : in.program_lines)
            if (!start_line || number >= *start_line) lines.push_back(line);
    }
    if (lines.empty()) {
        list_output(in, "");
        return;
    }

    in.external_interrupt = false;
    in.termination_reason = TerminationReason::None;
    RunningStateAnnouncement announcement(in);
    for (const VornixBasicLine& line : lines) {
        if (in.external_interrupt) break;
        list_output(in, u32_to_utf8(line.to_text()));
        if (in.external_interrupt) break;
    }
}

void execute_edit(InterpreterCore& in, const TokenLine& args) {
    if (args.empty()) throw ValueError(_("Syntax error: EDIT requires a line number."));
    sync_from_editor_if_empty(in);
    BigInt target_line;
    try {
        target_line = integer_value_of(in, args);
    } catch (const BasicShutdown&) {
        throw;
    } catch (const BasicError&) {
        throw ValueError(_("Syntax error: EDIT requires a line number."));
    }
    std::optional<std::u32string> line_text;
    {
        std::lock_guard lock(in.state_mutex);
        if (target_line.fits_int64()) {
            if (auto found = in.program_lines.find(target_line.as_int64()); found != in.program_lines.end())
                line_text = found->second.to_text();
        }
    }
    if (!line_text) {
        print_message(in, format_message(_("ERROR: Line %s does not exist."), {target_line.to_string()}));
        return;
    }
    try {
        in.host()->prepare_line_edit(u32_to_utf8(*line_text));
    } catch (...) {
    }
}

void execute_mode(InterpreterCore& in, const TokenLine& args) {
    if (args.empty()) throw ValueError(_("MODE command requires argument 0 or 1."));
    int64_t mode_val = int64_value_of(in, args);
    if (mode_val != 0 && mode_val != 1) throw ValueError(_("Invalid value for MODE. Use 0 or 1."));
    in.output_mode = static_cast<int>(mode_val);
}

void execute_key(InterpreterCore& in, const TokenLine&) {
    // The key is taken out of the buffer and dropped.
    in.host()->key();
}

}  // namespace vornix
