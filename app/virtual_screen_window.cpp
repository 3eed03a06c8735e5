// The window's side of the virtual screen: entering holds a running program and suspends a
// waiting INPUT, the copy is taken from the output area, the keys are served by the
// window-free VirtualScreen and its answers spoken here; leaving lets both go on.
//
// GUI thread only.
#include <wx/textctrl.h>

#include <chrono>

#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "common/gui_post.h"
#include "common/text.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;

// 290 Hz and 435 Hz together for 100 ms, the sound of entering and leaving.
ToneParams virtual_screen_tone() { return ToneParams{{290, 435}, 100, 5}; }

// The virtual cursor's edge click: a bare click number, so current speech stops first.
constexpr int kEdgeClick = 16;

}  // namespace

void MyFrame::_interrupt_speech_soon() {
    if (Event* interrupt = owner_tts_interrupt_event()) interrupt->set();
    std::weak_ptr<MyFrame*> token = alive_;
    post_to_gui_later(10ms, [token] {
        if (auto self = token.lock()) (*self)->services_->tts_queue().put(SpeechRequest::interrupt());
    });
}

void MyFrame::sync_virtual_screen_from_output() {
    virtual_screen.sync_from_output(utf8_to_u32(output_text->GetValue().utf8_string()));
}

void MyFrame::_say_screen(const ScreenResponse& response) {
    if (response.edge_click) _put_sound(SoundRequest::interface_click(kEdgeClick));
    if (response.speak) speak(*response.speak);
}

void MyFrame::_enter_virtual_screen() {
    if (virtual_screen_active) return;
    combo_keys.disarm();
    if (run_->input_pending()) input_was_paused_for_vs = true;
    virtual_screen_active = true;
    program_was_paused = false;
    if (run_->program_running()) {
        // The run thread holds before its next chunk of steps.
        services_->pause_event().clear();
        program_was_paused = true;
    }
    sync_virtual_screen_from_output();
    virtual_screen.place_cursor_for_entry();
    _put_sound(SoundRequest::sound(virtual_screen_tone()));
    // The row under the cursor follows the announcement, also when the screen has been left
    // meanwhile (the later of the two cuts the other off).
    _speak_nonblocking_with_done(_("Virtual screen"),
                                 [this] { _say_screen(virtual_screen.speak_current_line()); });
    if (output_text->IsEditable()) output_text->SetEditable(false);
}

void MyFrame::_exit_virtual_screen() {
    if (!virtual_screen_active) return;
    combo_keys.disarm();
    virtual_screen_active = false;
    _put_sound(SoundRequest::sound_then_tts(virtual_screen_tone(), _("End of virtual screen")));
    if (program_was_paused) {
        // A pause the user asked for meanwhile stays until its own key.
        if (run_->state() != RunState::paused) services_->pause_event().set();
        program_was_paused = false;
    }
    if (input_was_paused_for_vs) {
        input_was_paused_for_vs = false;
        output_text->SetEditable(true);
        post_to_frame([](MyFrame& f) { f.output_text->SetInsertionPointEnd(); });
    }
    // The keys go back where they came from: the input field, or the key sink while a
    // program runs without INPUT (the field is disabled then and would take no keys).
    post_to_frame([](MyFrame& f) {
        if (f.input_field->IsEnabled())
            f.input_field->SetFocus();
        else if (f.run_->program_running())
            f.key_sink->SetFocus();
    });
}

void MyFrame::_virtual_screen_key(int key_code, bool ctrl) {
    const VirtualScreen::KeyResult result = virtual_screen.key(key_code, ctrl, pronunciation_map);
    switch (result.action) {
        case ScreenKeyAction::served: _say_screen(result.response); return;
        case ScreenKeyAction::leave: _exit_virtual_screen(); return;
        case ScreenKeyAction::interrupt_speech: _interrupt_speech_soon(); return;
        case ScreenKeyAction::invalid: _play_invalid_key_sound(); return;
    }
}

}  // namespace vornix
