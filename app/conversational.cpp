// The window's side of interactive mode and of program runs: the view the run controller
// reaches the window through, the prompt and mode helpers, and the run starter of F1 and
// RUN. The loop, INPUT, the line edit and the run state are the run controller's
// (app/run_controller.h).
//
// Threads: the view's methods run on the GUI thread except those RunView marks as "any
// thread"; the controller posts the others there.
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "app/my_frame.h"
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

    void append_output(const std::string& text) override { f_.simple_append(text); }
    void clear_output() override { f_.output_text->Clear(); }
    void notify(const std::string& text) override { f_.notify(text); }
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
    void focus_window() override { f_.SetFocus(); }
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

void MyFrame::_reset_to_conversational_mode(bool speak_mode) {
    active_mode = ActiveMode::conversational;
    conversational_mode_ = true;
    update_menu_state();
    _prepare_gui_for_conversational_input(true);
    if (speak_mode) speak(_("Interactive mode"));
}

void MyFrame::_announce_current_mode() {
    speak(active_mode == ActiveMode::conversational ? _("Interactive mode") : _("Editor mode"));
}

// ---------------------------------------------------------------------------------------
// Run starters

void MyFrame::_set_text_areas_enabled(bool enabled) {
    for (wxTextCtrl* area : {input_field, editor, output_text}) area->Enable(enabled);
}

void MyFrame::_reset_key_state() {
    {
        std::lock_guard lock(key_buffer_lock);
        last_key_pressed = std::u32string();
    }
    // The held-key state belongs to the GUI thread's key handlers.
    if (wxThread::IsMain())
        combo_keys.reset();
    else
        post_to_frame([](MyFrame& f) { f.combo_keys.reset(); });
}

void MyFrame::_trigger_run_from_thread(std::optional<int64_t> start_line) {
    post_to_frame([start_line](MyFrame& f) { f.run_program(start_line); });
}

void MyFrame::run_program(std::optional<int64_t> start_line) {
    if (virtual_screen_active) {
        _play_invalid_key_sound();
        return;
    }
    run_->run_program(start_line);
}

}  // namespace vornix
