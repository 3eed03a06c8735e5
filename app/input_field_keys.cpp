// The window's side of the input field's keys and the key echo: wx key events are read into
// the window-free rules of input/ (input_field_key, caret_key_action, KeyEcho, the toggles)
// and their answers are carried out here as speech, cues and changes of the field.
//
// Everything here runs on the GUI thread except _get_key_buffer (the thread executing BASIC).
// Without a braille handler (its table could not be read) no key is a chord key and the
// prefix resets have nothing to reset.
#include <wx/event.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <chrono>

#include "app/language_files.h"
#include "app/my_frame.h"
#include "audio/sound_worker.h"
#include "audio/speech_front_ends.h"
#include "basic/memory_map.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "input/input_field.h"
#include "input/key_codes.h"
#include "input/key_echo.h"
#include "input/keyboard_modes.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

// The key codes of input/ are the toolkit's own.
static_assert(key::back == WXK_BACK && key::tab == WXK_TAB && key::enter == WXK_RETURN &&
              key::escape == WXK_ESCAPE && key::space == WXK_SPACE && key::del == WXK_DELETE);
static_assert(key::f1 == WXK_F1 && key::f12 == WXK_F12 && key::function_key(6) == WXK_F6);
static_assert(key::shift == WXK_SHIFT && key::alt == WXK_ALT && key::control == WXK_CONTROL);
static_assert(key::end == WXK_END && key::home == WXK_HOME && key::left == WXK_LEFT &&
              key::up == WXK_UP && key::right == WXK_RIGHT && key::down == WXK_DOWN &&
              key::numpad_enter == WXK_NUMPAD_ENTER);

std::u32string field_text(const wxTextCtrl* field) {
    return utf8_to_u32(field->GetValue().utf8_string());
}

SoundRequest key_click() { return SoundRequest::interface_click(2); }

}  // namespace

void MyFrame::_put_sound(SoundRequest request) {
    if (sound_request_observer) sound_request_observer(request);
    services_->sound_queue().put(std::move(request));
}

void MyFrame::_play_invalid_key_sound() { _put_sound(invalid_key_sound()); }

void MyFrame::_speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done) {
    SpeechFrontEnds* front_ends = services_->front_ends();
    if (!front_ends) return;
    std::weak_ptr<MyFrame*> token = alive_;
    front_ends->_speak_nonblocking_with_done(text, [token, on_done = std::move(on_done)] {
        if (!token.expired() && on_done) on_done();
    });
}

// ---------------------------------------------------------------------------------------
// Key echo

void MyFrame::_apply_echo(char32_t c, const KeyEcho::Echo& echo) {
    if (echo.speak_character) {
        const std::string spoken = spoken_char(pronunciation_map, c);
        // During a run the echo holds the speech worker until it has been heard, so that
        // the program's own speech queued behind it waits for it.
        if (run_->program_running() && !run_->input_pending())
            services_->tts_queue().put(SpeechRequest::char_echo(spoken));
        else
            speak(spoken);
    } else if (!echo.cue.empty()) {
        _put_sound(SoundRequest::play_echo(echo.cue));
    }
    if (!echo.word.empty()) speak(u32_to_utf8(echo.word));
}

void MyFrame::_process_char_echo(char32_t c) { _apply_echo(c, key_echo.typed_in_field(c)); }

std::u32string MyFrame::_get_key_buffer() { return program_keys_->take_key_buffer(); }

// ---------------------------------------------------------------------------------------
// Echo and keyboard modes

void MyFrame::_set_key_echo_mode(KeyEchoMode mode) {
    key_echo.set_mode(mode);
    if (SoundWorker* sounds = services_->sound_worker()) {
        sounds->set_key_echo_mode(mode);
        // In word echo the cues leave speech alone, so as not to cut the word being spoken;
        // the first one after a switch to it still cuts what is said (the switch's own
        // words), as every cue does in the other modes.
        sounds->set_first_key_after_mode_change(mode == KeyEchoMode::words);
    }
}

namespace {

// An echo mode's spoken name is the label of its menu item.
std::string echo_mode_label(const CommandTable& commands, KeyEchoMode mode) {
    const CommandId item = mode == KeyEchoMode::sound   ? CommandId::echo_sounds
                           : mode == KeyEchoMode::words ? CommandId::echo_words
                                                        : CommandId::echo_characters;
    return _(commands.row(item).label);
}

}  // namespace

void MyFrame::toggle_key_echo() {
    if (!braille_->accept_toggle()) return;
    const KeyEchoMode next = next_key_echo_mode(key_echo.mode());
    const std::string name = echo_mode_label(*commands_, next);
    _set_key_echo_mode(next);
    announce(format_message(_("Echo %s"), {name}));
    update_menu_state();
}

void MyFrame::on_set_echo_mode(KeyEchoMode mode) {
    if (mode == key_echo.mode()) return;
    const std::string name = echo_mode_label(*commands_, mode);
    _set_key_echo_mode(mode);
    speak(format_message(_("Echo %s"), {name}));
    update_menu_state();
}

// The window as the braille keys see it.
class MyFrame::BrailleWindow : public BrailleKeyboardView {
public:
    explicit BrailleWindow(MyFrame& frame) : frame_(frame) {}
    bool focus_in_text_field() const override {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == frame_.input_field || focus == frame_.editor);
    }
    bool input_pending() const override { return frame_.run_ && frame_.run_->input_pending(); }
    void refresh_menus() override { frame_.update_menu_state(); }

private:
    MyFrame& frame_;
};

std::unique_ptr<BrailleKeyboardView> MyFrame::_make_braille_view() {
    return std::make_unique<BrailleWindow>(*this);
}

// ---------------------------------------------------------------------------------------
// The input field's handlers

void MyFrame::on_input_field_key_down(wxKeyEvent& event) {
    // The virtual screen's keys come first, the commands' shortcuts included.
    if (program_keys_->screen_active()) {
        program_keys_->screen_key(event.GetKeyCode(), event.ControlDown());
        return;
    }
    // A command's shortcut wins over the field's own bindings (Ctrl+U would delete the line).
    if (_run_shortcut(key_press_of(event))) return;
    FieldKeyState state;
    state.virtual_screen_active = program_keys_->screen_active();
    state.line_edit_mode = run_->state() == RunState::editing_line;
    const int key_code = event.GetKeyCode();
    if (key_code == WXK_UP || key_code == WXK_DOWN) state.virtual_screen_lock = program_keys_->virtual_screen_lock();
    const FieldKey field_key = input_field_key(key_code, event.ControlDown(), state);

    switch (field_key.action) {
        case FieldKeyAction::pass_on:
            if (braille_->is_chord_key(key_code)) {
                braille_->key_down(key_code);
                return;
            }
            event.Skip();
            return;
        case FieldKeyAction::refuse: _play_invalid_key_sound(); return;
        case FieldKeyAction::click: _put_sound(key_click()); return;
        case FieldKeyAction::interrupt_speech:
            program_keys_->interrupt_speech_soon();
            event.Skip();
            return;
        case FieldKeyAction::virtual_screen:
            program_keys_->screen_key(key_code, event.ControlDown());
            return;
        case FieldKeyAction::enter_virtual_screen: program_keys_->enter_screen(); return;
        case FieldKeyAction::swallow:
            if (key_code == WXK_ESCAPE) braille_->reset_prefix();
            return;
        case FieldKeyAction::cancel_line_edit:
            braille_->reset_prefix();
            run_->end_line_edit();
            speak(_("Cancelled"));
            post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(); });
            return;
        case FieldKeyAction::caret: {
            _put_sound(key_click());
            braille_->reset_prefix();
            const std::u32string text = field_text(input_field);
            const long n = static_cast<long>(text.size());
            const long p = std::min(input_field->GetInsertionPoint(), n);
            const CaretAction action = caret_key_action(*field_key.caret, p, n);
            auto spoken_at = [&](long i) { return spoken_char(pronunciation_map, text[i]); };
            if (action.move_to) input_field->SetInsertionPoint(*action.move_to);
            if (action.speak_index) speak(spoken_at(*action.speak_index));
            if (action.speak_then_beep)
                _speak_nonblocking_with_done(spoken_at(*action.speak_then_beep),
                                             [this] { _put_sound(SoundRequest::beep()); });
            if (action.speak_later) {
                std::weak_ptr<MyFrame*> token = alive_;
                post_to_gui_later(30ms, [token, spoken = spoken_at(*action.speak_later)] {
                    if (auto self = token.lock()) (*self)->speak(spoken);
                });
            }
            if (action.beep) _put_sound(SoundRequest::beep());
            if (!action.consumed) event.Skip();
            return;
        }
        case FieldKeyAction::finish_line_edit: {
            _put_sound(key_click());
            braille_->reset_prefix();
            key_echo.forget_word();
            const std::string text = u32_to_utf8(strip(field_text(input_field)));
            run_->end_line_edit();
            if (text.empty()) {
                post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(); });
            } else {
                // The edited line is executed by the conversational loop, never here: it may
                // print or ask for INPUT, which waits for this very thread. The loop then
                // announces "Ready" once, after the command.
                run_->submit_line(text);
            }
            return;
        }
        case FieldKeyAction::submit_line: {
            _put_sound(key_click());
            braille_->reset_prefix();
            // The line's last word goes with it: the next line's first word starts afresh.
            key_echo.forget_word();
            const std::string text = u32_to_utf8(strip(field_text(input_field)));
            // The output gathered so far goes into the area before the line, and what is
            // gathered from now on (the command's own output, which the loop may print
            // before the posted line is shown) after it: the posted line does not flush.
            if (output_console_) output_console_->flush_pending();
            post_to_frame([text](MyFrame& f) {
                if (f.output_area_) f.output_area_->simple_append(text + "\n");
            });
            // The clearing is posted before the consumer wakes, so that it cannot come after
            // what the consumer puts into the field (EDIT's line, INPUT's prompt).
            post_to_frame([](MyFrame& f) { f.input_field->Clear(); });
            run_->submit_line(text);
            return;
        }
        case FieldKeyAction::toggle_echo: toggle_key_echo(); return;
        case FieldKeyAction::toggle_keyboard: braille_->toggle(); return;
    }
    event.Skip();
}

void MyFrame::on_input_field_char(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const wxChar unicode = event.GetUnicodeKey();
    // A chord key types nothing by itself: its character comes when the chord is released.
    if (braille_->is_chord_key(key)) return;
    // Alt with a letter opens a menu; it types nothing and is not echoed.
    if (event.AltDown() && !event.ControlDown()) {
        event.Skip();
        return;
    }
    // Control characters, Delete and keys without a character are not echoed.
    const char32_t character = unicode == WXK_NONE ? 0 : static_cast<char32_t>(unicode);
    if (const std::optional<char32_t> c = typed_character(key, character)) _process_char_echo(*c);
    event.Skip();
}

void MyFrame::on_input_field_key_up(wxKeyEvent& event) {
    const int key_code = event.GetKeyCode();
    if (!braille_->is_chord_key(key_code)) {
        event.Skip();
        return;
    }
    const std::optional<std::u32string> typed = braille_->key_up_in_field(key_code);
    if (!typed) return;
    const std::u32string text = field_text(input_field);
    const size_t at = std::min(static_cast<size_t>(std::max(input_field->GetInsertionPoint(), 0L)),
                               text.size());
    input_field->SetValue(wxString::FromUTF8(u32_to_utf8(text.substr(0, at) + *typed + text.substr(at))));
    input_field->SetInsertionPoint(static_cast<long>(at + typed->size()));
    for (char32_t c : *typed) _process_char_echo(c);
}

void MyFrame::on_input_field_text(wxCommandEvent& event) { event.Skip(); }

}  // namespace vornix
