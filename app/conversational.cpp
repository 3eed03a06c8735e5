// The window's side of interactive mode and of program runs: the view the run controller
// reaches the window through, the prompt and mode helpers, and the run starter of F1 and
// RUN. The loop, INPUT, the line edit and the run state are the run controller's
// (app/run_controller.h).
//
// Threads: the view's methods run on the GUI thread except those RunView marks as "any
// thread"; the controller posts the others there.
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "app/my_frame.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

class MyFrame::RunViewAdapter : public RunView {
public:
    explicit RunViewAdapter(MyFrame& frame) : f_(frame) {}

    void display_output(const std::string& text, const OutputOptions& options) override {
        f_._display_output(text, options);
    }
    void reset_key_state() override { f_._reset_key_state(); }
    bool in_interactive_mode() const override { return f_.conversational_mode_; }

    void erase_output() override { f_._erase_output(); }
    std::u32string take_key() override { return f_._get_key_buffer(); }
    void update_editor() override { f_._update_editor_display(); }
    void clear_program() override { f_._clear_program_display(); }
    void run_program_from_command(std::optional<int64_t> start_line) override {
        f_._trigger_run_from_thread(start_line);
    }
    void open_file_dialog() override { f_._trigger_load_file_dialog(); }
    void load_file(const std::string& name) override { f_._handle_load_command(name); }
    void sync_program_from_editor() override { f_._sync_program_from_editor(); }
    void program_saved(const std::string& path) override { f_._on_program_saved_from_command(path); }
    void quit_app() override { f_._quit_app_from_interpreter(); }

    void append_output(const std::string& text) override { f_.simple_append(text); }
    void clear_output() override {
        // Output gathered before the clearing must not come back after it.
        f_.output_console_->flush_pending();
        f_.output_text->Clear();
    }
    void notify(const std::string& text, std::function<void()> then) override {
        f_.notify(text, std::move(then));
    }
    void clear_input_field(bool focus) override {
        f_.input_field->Clear();
        if (focus) f_.input_field->SetFocus();
    }
    void show_input_prompt(const std::string& prompt) override {
        f_.simple_append(prompt);
        f_.input_field->Clear();
        f_.input_field->SetFocus();
    }
    void set_input_field_enabled(bool enabled) override { f_.input_field->Enable(enabled); }
    void show_line_for_edit(const std::string& line) override {
        f_.input_field->ChangeValue(wxString::FromUTF8(line));
        // GTK selects an entry's whole text when it is given the focus, so the caret is put
        // at the end after focusing: typed keys then add to the line instead of replacing it.
        f_.input_field->SetFocus();
        f_.input_field->SetInsertionPointEnd();
    }
    void set_text_areas_enabled(bool enabled) override { f_._set_text_areas_enabled(enabled); }
    void refresh_menus() override { f_.update_menu_state(); }
    void focus_window() override { f_.key_sink->SetFocus(); }
    std::string program_text() override { return f_.editor->GetValue().utf8_string(); }
    ActiveMode active_mode() const override { return f_.active_mode; }
    void set_active_mode(ActiveMode mode) override {
        f_.active_mode = mode;
        f_.conversational_mode_ = mode == ActiveMode::conversational;
    }
    void hand_focus_back() override {
        f_.input_field->Clear();
        if (f_.active_mode == ActiveMode::editor)
            f_.editor->SetFocus();
        else
            f_.input_field->SetFocus();
    }
    void close_window() override { f_.Close(); }
    bool question_open() const override { return f_.program_files_->question_open(); }
    void open_startup_screen(const std::string& startup_action) override {
        f_._show_startup_screen(startup_action);
    }

private:
    MyFrame& f_;
};

std::unique_ptr<RunView> MyFrame::_make_run_view() {
    return std::make_unique<RunViewAdapter>(*this);
}

// ---------------------------------------------------------------------------------------
// Prompts and modes (GUI thread)

void MyFrame::_prepare_gui_for_conversational_input(bool announce_ready) {
    run_->prompt(announce_ready);
}

void MyFrame::_reset_to_conversational_mode(bool speak_mode, bool announce_ready,
                                            std::function<void()> heard) {
    active_mode = ActiveMode::conversational;
    conversational_mode_ = true;
    update_menu_state();
    _prepare_gui_for_conversational_input(announce_ready);
    if (!speak_mode) {
        if (heard) heard();
        return;
    }
    if (heard)
        _speak_reporting_end(_("Interactive mode"), std::move(heard));
    else
        speak(_("Interactive mode"));
}

void MyFrame::_return_from_dialog(bool command_chosen, bool announce_ready) {
    if (command_chosen) {
        _reset_to_conversational_mode(true, false);
        return;
    }
    post_to_frame([announce_ready](MyFrame& f) { f._reset_to_conversational_mode(true, announce_ready); });
}

void MyFrame::_announce_current_mode(std::function<void()> heard) {
    const std::string mode = active_mode == ActiveMode::conversational ? _("Interactive mode") : _("Editor mode");
    if (heard)
        _speak_reporting_end(mode, std::move(heard));
    else
        speak(mode);
}

// ---------------------------------------------------------------------------------------
// Run starters

void MyFrame::_set_text_areas_enabled(bool enabled) {
    for (wxTextCtrl* area : {input_field, editor, output_text}) area->Enable(enabled);
}

void MyFrame::_reset_key_state() {
    program_keys_->clear_key_buffer();
    // The held-key state belongs to the GUI thread's key handlers.
    if (wxThread::IsMain()) {
        program_keys_->reset_combos();
        braille_->reset_keys();
    } else {
        post_to_frame([](MyFrame& f) {
            f.program_keys_->reset_combos();
            f.braille_->reset_keys();
        });
    }
}

void MyFrame::_trigger_run_from_thread(std::optional<int64_t> start_line) {
    post_to_frame([start_line](MyFrame& f) { f.run_program(start_line); });
}

void MyFrame::run_program(std::optional<int64_t> start_line) {
    if (program_keys_->screen_active()) {
        _play_invalid_key_sound();
        return;
    }
    run_->run_program(start_line);
}

// ---------------------------------------------------------------------------------------
// Function keys of interactive mode

namespace {

// F2, F4, Shift+F4: what the key would type, what is said before it executes, and whether
// it works in interactive mode only.
struct InjectedCommand {
    const char* command;
    const char* pre_announcement;  // message id
    bool interactive_mode_only;
};

constexpr InjectedCommand kList{"LIST", N_("Listing"), true};
constexpr InjectedCommand kCont{"CONT", N_("Resuming"), false};
constexpr InjectedCommand kDir{"DIR", N_("Disk directory"), true};

}  // namespace

void MyFrame::on_program_list() {
    // In the virtual screen F2 reports the cursor's position (the virtual screen's own key).
    if (program_keys_->screen_active()) {
        program_keys_->say_cursor_position();
        return;
    }
    if (active_mode != ActiveMode::conversational) return;
    if (run_->inject_command(kList.command, _(kList.pre_announcement)) == Injection::field_busy)
        _play_invalid_key_sound();
}

void MyFrame::on_program_cont() {
    if (program_keys_->screen_active()) return;
    if (run_->inject_command(kCont.command, _(kCont.pre_announcement)) == Injection::field_busy)
        _play_invalid_key_sound();
}

void MyFrame::on_program_dir() {
    if (program_keys_->screen_active() || active_mode != ActiveMode::conversational) return;
    if (run_->inject_command(kDir.command, _(kDir.pre_announcement)) == Injection::field_busy)
        _play_invalid_key_sound();
}

// F5 and Shift+F5: the field gets `command ""` with the caret between the quotes, after
// `question` is spoken; only in interactive mode with no program running.
void MyFrame::_offer_file_template(const std::string& command, const std::string& question) {
    if (run_->program_running() || program_keys_->screen_active() ||
        active_mode != ActiveMode::conversational)
        return;
    // The field belongs to INPUT or a line edit: the template would become their line.
    if (run_->input_pending()) {
        _play_invalid_key_sound();
        return;
    }
    speak(question);
    input_field->ChangeValue(wxString::FromUTF8(command + " \"\""));
    // GTK selects an entry's whole text when it is given the focus: the caret is placed after.
    input_field->SetFocus();
    input_field->SetInsertionPoint(static_cast<long>(command.size()) + 2);
}

void MyFrame::on_load_file_template() { _offer_file_template("LOAD", _("Load file? Enter name")); }

void MyFrame::on_save_file_template() { _offer_file_template("SAVE", _("Save? Enter file name")); }

// ---------------------------------------------------------------------------------------
// Editor and interactive mode

void MyFrame::on_set_active_mode(ActiveMode mode) {
    if (run_->program_running()) {
        speak(_("Cannot switch windows while the program is running."));
        // A radio item the toolkit has just checked goes back to the mode in force.
        update_menu_state();
        return;
    }
    if (active_mode == mode) return;
    active_mode = mode;
    conversational_mode_ = mode == ActiveMode::conversational;
    if (mode == ActiveMode::editor) {
        // The line at the caret follows once the mode's name has been heard.
        _speak_nonblocking_with_done(_("Editor mode"), [this] { editor_commands_->announce_current_line(); });
        editor->SetFocus();
    } else {
        speak(_("Interactive mode."));
        // A direct INPUT or a line edit lets the field go, and the direct command ends,
        // before the editor's program replaces the interpreter's: a reset under a command
        // still executing would pull its program away.
        run_->release_field([this] {
            _sync_program_from_editor();
            run_->prompt(false);
        });
    }
    update_menu_state();
}

void MyFrame::on_toggle_window() {
    if (program_keys_->screen_active()) {
        _play_invalid_key_sound();
        return;
    }
    on_set_active_mode(active_mode == ActiveMode::editor ? ActiveMode::conversational
                                                         : ActiveMode::editor);
}

void MyFrame::_show_startup_screen(const std::string& startup_action) {
    if (startup_action == "menu")
        commands_->run(CommandId::show_menu);
    else if (startup_action == "catalog")
        commands_->run(CommandId::program_catalog);
}

}  // namespace vornix
