// The internal interpreter with its host made of std::function fields that a test sets one by
// one (a field left empty answers as no host would), installed for the interpreter's life.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "basic/interpreter_core.h"
#include "basic/vornix_interpreter.h"

namespace vornix {

// Each override forwards to its field if one is set. With an empty field the void calls do
// nothing, the bool calls answer false, and input falls back to the base class. Fields are looked
// up at the moment of the call, so a test may set or replace one after the interpreter is built.
struct CallbackHost : BasicHost {
    std::function<std::vector<Value>(const std::optional<Value>&, const std::vector<InputVariable>&)> input_callback;
    std::function<void(const std::string&, const OutputOptions&)> output_callback;
    std::function<void()> erase_callback;
    std::function<std::u32string()> key_callback;
    std::function<void(bool, std::optional<std::string>)> set_running_state_callback;
    std::function<void()> update_editor_callback;
    std::function<void()> clear_program_callback;
    std::function<void(std::optional<int64_t>)> run_program_callback;
    std::function<void()> continue_program_callback;
    std::function<void()> open_file_dialog_callback;
    std::function<void(const std::string&)> load_file_callback;
    std::function<void()> sync_program_from_editor_callback;
    std::function<void(const std::string&)> prepare_line_edit_callback;
    std::function<void(const std::string&)> program_saved_callback;
    std::function<void()> start_from_current_pos_callback;
    std::function<void()> quit_app_callback;

    std::vector<Value> input(const std::optional<Value>& prompt, const std::vector<InputVariable>& vars) override {
        return input_callback ? input_callback(prompt, vars) : BasicHost::input(prompt, vars);
    }
    void output(const std::string& text, const OutputOptions& options) override {
        if (output_callback) output_callback(text, options);
    }
    // The callback returns nothing, so the comma expression runs it and then yields true, while an
    // empty field stops at the && with false. The other bool overrides use the same form.
    bool erase() override { return erase_callback && (erase_callback(), true); }
    std::u32string key() override { return key_callback ? key_callback() : std::u32string(); }
    void set_running_state(bool running, std::optional<std::string> reason) override {
        if (set_running_state_callback) set_running_state_callback(running, std::move(reason));
    }
    void update_editor() override {
        if (update_editor_callback) update_editor_callback();
    }
    void clear_program() override {
        if (clear_program_callback) clear_program_callback();
    }
    // Forwards to the field named run_program_callback; a missing start line is passed on as an
    // empty optional.
    void start_run(std::optional<int64_t> start_line) override {
        if (run_program_callback) run_program_callback(start_line);
    }
    bool continue_program() override { return continue_program_callback && (continue_program_callback(), true); }
    bool start_from_current_pos() override {
        return start_from_current_pos_callback && (start_from_current_pos_callback(), true);
    }
    bool open_file_dialog() override { return open_file_dialog_callback && (open_file_dialog_callback(), true); }
    // True means that a callback was there and took the name, not that a file was loaded.
    bool load_file(const std::string& name) override { return load_file_callback && (load_file_callback(name), true); }
    void sync_program_from_editor() override {
        if (sync_program_from_editor_callback) sync_program_from_editor_callback();
    }
    void prepare_line_edit(const std::string& line) override {
        if (prepare_line_edit_callback) prepare_line_edit_callback(line);
    }
    void program_saved(const std::string& path) override {
        if (program_saved_callback) program_saved_callback(path);
    }
    void quit_app() override {
        if (quit_app_callback) quit_app_callback();
    }
};

// The services and the host's fields, given together as a test builds them.
struct InterpreterOptions : CallbackHost, InterpreterServices {};

// CallbackHost is the first base, so the fields are built before the interpreter core and
// destroyed after it.
class TestInterpreter : public CallbackHost, public InterpreterCore {
public:
    // The options are taken by value and used in two halves. The cast before the move limits it to
    // the callback fields, so the services half is still intact when the second base reads it.
    explicit TestInterpreter(InterpreterOptions options = {})
        : CallbackHost(std::move(static_cast<CallbackHost&>(options))),
          InterpreterCore(static_cast<const InterpreterServices&>(options)) {
        // The object is its own host, which is why assigning a field on it changes what the
        // interpreter calls.
        set_host(this);
    }
    // This body runs before either base is destroyed, so the host is removed while its fields
    // still exist.
    ~TestInterpreter() { remove_host(this); }
};

}  // namespace vornix
