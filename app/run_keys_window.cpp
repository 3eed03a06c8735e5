// The window's side of a running program's keys and the virtual screen: the key sink's
// events handed to ProgramKeys, and the window as ProgramKeys sees it (the run controller,
// the output area, the focus, the echo).
//
// GUI thread only.
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/my_frame.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "input/key_codes.h"

namespace vornix {

class MyFrame::ProgramKeysWindow : public ProgramKeysView {
public:
    explicit ProgramKeysWindow(MyFrame& frame) : frame_(frame) {}

    bool program_running() const override { return frame_.run_ && frame_.run_->program_running(); }
    bool run_paused() const override { return frame_.run_ && frame_.run_->state() == RunState::paused; }
    bool input_pending() const override { return frame_.run_ && frame_.run_->input_pending(); }
    void run_or_interrupt() override { frame_.run_program(); }
    void interrupt_program() override { frame_.run_->on_interrupt_program(); }
    void resume_program() override { frame_.run_->on_resume_program(); }
    void pause_program() override { frame_.run_->on_pause_program(); }
    void toggle_window() override { frame_.on_toggle_window(); }
    bool run_shortcut(const KeyPress& key) override { return frame_._run_shortcut(key); }
    void toggle_key_echo() override { frame_.toggle_key_echo(); }
    void echo_during_run(char32_t c) override {
        frame_._apply_echo(c, frame_.key_echo.typed_during_run(c));
    }
    void space_during_run() override {
        const std::u32string word = frame_.key_echo.space_during_run();
        if (!word.empty()) frame_.speak(u32_to_utf8(word));
    }
    void type_into_output(char32_t c) override {
        wxTextCtrl* output = frame_.output_text;
        const long p = output->GetInsertionPoint();
        const std::u32string text = utf8_to_u32(output->GetValue().utf8_string());
        const size_t at = std::min(static_cast<size_t>(std::max(p, 0L)), text.size());
        const std::u32string updated = text.substr(0, at) + c + text.substr(at);
        frame_.post_to_frame([updated, p](MyFrame& f) {
            f.output_text->SetValue(wxString::FromUTF8(u32_to_utf8(updated)));
            f.output_text->SetInsertionPoint(p + 1);
        });
    }
    bool shift_down() const override { return wxGetKeyState(WXK_SHIFT); }
    std::u32string output_text() const override {
        return utf8_to_u32(frame_.output_text->GetValue().utf8_string());
    }
    void hold_output_area() override {
        if (frame_.output_text->IsEditable()) frame_.output_text->SetEditable(false);
    }
    void release_output_area() override {
        frame_.output_text->SetEditable(true);
        frame_.post_to_frame([](MyFrame& f) { f.output_text->SetInsertionPointEnd(); });
    }
    void focus_after_screen() override {
        // The keys go back where they came from: the input field, or the key sink while a
        // program runs without INPUT (the field is disabled then and would take no keys).
        frame_.post_to_frame([](MyFrame& f) {
            if (f.input_field->IsEnabled())
                f.input_field->SetFocus();
            else if (f.run_->program_running())
                f.key_sink->SetFocus();
        });
    }

private:
    MyFrame& frame_;
};

std::unique_ptr<ProgramKeysView> MyFrame::_make_program_keys_view() {
    return std::make_unique<ProgramKeysWindow>(*this);
}

void MyFrame::on_run_key_down(wxKeyEvent& event) {
    if (program_keys_->key_down(key_press_of(event))) event.Skip();
}

void MyFrame::on_run_key_up(wxKeyEvent& event) {
    program_keys_->key_up(key_press_of(event));
    event.Skip();
}

void MyFrame::on_run_char(wxKeyEvent& event) {
    if (program_keys_->char_typed(key_press_of(event))) event.Skip();
}

}  // namespace vornix
