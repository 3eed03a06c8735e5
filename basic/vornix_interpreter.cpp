// The public interpreter: each operation is the internal one, taken under the state lock
// where it reads the program for another thread.
#include "basic/vornix_interpreter.h"

#include <iterator>

#include "basic/interpreter_core.h"
#include "basic/prepared_expression.h"

namespace vornix {

// Gives BasicHost its fallback behaviour and forwards VornixInterpreter's calls to the
// InterpreterCore it owns. The fallbacks answer with empty text, false or nothing, so a host
// overrides just what it supports. Methods that walk the program's lines hold the core's
// state_mutex for the whole look, while flags and simple settings are read without it. The place
// in the program is a position in the ordered lines, not a BASIC line number: go_to_line turns a
// number into a position and current_line_number turns it back. A run starts from that position,
// so go_to_line has to come before run().
BasicHost::~BasicHost() = default;

std::vector<Value> BasicHost::input(const std::optional<Value>&, const std::vector<InputVariable>& vars) {
    // One answer per variable, so none counts as unanswered; numeric variables get the empty text
    // too.
    return std::vector<Value>(vars.size(), Value(std::u32string()));
}
void BasicHost::output(const std::string&, const OutputOptions&) {}
bool BasicHost::erase() { return false; }
std::u32string BasicHost::key() { return {}; }
void BasicHost::set_running_state(bool, std::optional<std::string>) {}
void BasicHost::update_editor() {}
void BasicHost::clear_program() {}
void BasicHost::start_run(std::optional<int64_t>) {}
bool BasicHost::continue_program() { return false; }
bool BasicHost::start_from_current_pos() { return false; }
bool BasicHost::open_file_dialog() { return false; }
bool BasicHost::load_file(const std::string&) { return false; }
void BasicHost::sync_program_from_editor() {}
void BasicHost::prepare_line_edit(const std::string&) {}
void BasicHost::program_saved(const std::string&) {}
void BasicHost::quit_app() {}

const int VornixInterpreter::TARGET_IPS = InterpreterCore::TARGET_IPS;

VornixInterpreter::VornixInterpreter(InterpreterServices services)
    : core_(std::make_unique<InterpreterCore>(services)) {}

// Defined here because unique_ptr can delete the core only where InterpreterCore is a complete
// type, and the header merely declares it.
VornixInterpreter::~VornixInterpreter() = default;

void VornixInterpreter::set_host(BasicHost* host) { core_->set_host(host); }
void VornixInterpreter::remove_host(BasicHost* host) { core_->remove_host(host); }

void VornixInterpreter::reset() { core_->reset(); }
void VornixInterpreter::load_program(std::vector<VornixBasicLine> lines) {
    core_->load_program(std::move(lines));
}

std::vector<VornixBasicLine> VornixInterpreter::program() const {
    std::lock_guard lock(core_->state_mutex);
    std::vector<VornixBasicLine> lines;
    lines.reserve(core_->program_lines.size());
    for (const auto& [number, line] : core_->program_lines) lines.push_back(line);
    return lines;
}

std::optional<Bytes> VornixInterpreter::serialize_program() {
    std::lock_guard lock(core_->state_mutex);
    // Tested under the same lock as the serialization, so another thread that takes the lock
    // cannot empty the program in between.
    if (core_->program_lines.empty()) return std::nullopt;
    return core_->serialize_program();
}

void VornixInterpreter::run_command(const std::string& command) { core_->run_command(command); }
void VornixInterpreter::run_command(std::u32string_view command) { core_->run_command(command); }

bool VornixInterpreter::go_to_line(std::optional<int64_t> line_number) {
    std::lock_guard lock(core_->state_mutex);
    int64_t index = 0;
    if (line_number) {
        const auto found = core_->program_lines.find(*line_number);
        if (found == core_->program_lines.end()) return false;
        index = std::distance(core_->program_lines.begin(), found);
    }
    core_->current_line_idx = index;
    return true;
}

void VornixInterpreter::run() {
    // Raised before the loop starts, so run_requested() is already true during the run;
    // run_from_current_line() enters the same loop without raising it.
    core_->is_running = true;
    core_->_run_execution_loop();
}

void VornixInterpreter::run_from_current_line() { core_->_run_execution_loop(); }
void VornixInterpreter::resume_execution() { core_->resume_execution(); }
void VornixInterpreter::stop() { core_->stop(); }
void VornixInterpreter::set_pacing_enabled(bool enabled) { core_->pacing_enabled = enabled; }
// The vornix:: prefix is needed: unqualified, the name would find this member and call itself
// forever.
void VornixInterpreter::set_general_steps_only(bool general) { vornix::set_general_steps_only(general); }

bool VornixInterpreter::executing() const { return core_->_is_running.load(); }
bool VornixInterpreter::run_requested() const { return core_->is_running.load(); }
bool VornixInterpreter::can_continue() const { return core_->cont_is_possible.load(); }
TerminationReason VornixInterpreter::termination_reason() const {
    return core_->termination_reason.load();
}

std::optional<int64_t> VornixInterpreter::current_line_number() const {
    std::lock_guard lock(core_->state_mutex);
    const int64_t index = core_->current_line_idx;
    // The position may lie outside the program: with three lines, 0 to 2 are valid and 3 gives no
    // number. An empty program never gives one.
    if (index < 0 || index >= static_cast<int64_t>(core_->program_lines.size())) return std::nullopt;
    return std::next(core_->program_lines.begin(), index)->first;
}

int VornixInterpreter::output_mode() const { return core_->output_mode.load(); }
int VornixInterpreter::pitch_period() const { return core_->pitch_period.load(); }
void VornixInterpreter::set_pitch_period(int period) { core_->pitch_period = period; }
void VornixInterpreter::set_programs_folder(std::string folder) {
    core_->set_programs_folder(std::move(folder));
}
std::string VornixInterpreter::programs_folder() const { return core_->programs_folder(); }

}  // namespace vornix
