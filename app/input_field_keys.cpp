// The input field's keys and the key echo: caret keys with their spoken character, Enter
// handing the line to the waiting consumer, Escape ending a line edit, the echo and keyboard
// toggles, the echo of typed characters by key_echo_mode, and the emulated key buffer.
//
// Everything here runs on the GUI thread except _get_key_buffer (the thread executing BASIC).
// Braille chords come with the braille converter; until it exists no key is a chord key
// and the converter's prefix resets have nothing to reset.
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
#include "input/key_echo.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

// The emulated machine's switch: a value above 0 keeps Up and Down from opening the
// virtual screen.
constexpr int kVirtualScreenLockCell = 50730;

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::u32string field_text(const wxTextCtrl* field) {
    return utf8_to_u32(field->GetValue().utf8_string());
}

SoundRequest key_click() { return SoundRequest::interface_click(2); }

}  // namespace

void MyFrame::_put_sound(SoundRequest request) {
    if (sound_request_observer) sound_request_observer(request);
    services_->sound_queue().put(std::move(request));
}

void MyFrame::_play_invalid_key_sound() { _put_sound(SoundRequest::sound({{290}, 100, 5})); }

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

void MyFrame::_play_char_type_sound(char32_t c) { _put_sound(SoundRequest::play_echo(echo_sound_name(c))); }

void MyFrame::_speak_character(char32_t c, bool is_deletion) {
    const std::string spoken = spoken_char(pronunciation_map, c);
    if (is_deletion) {
        speak(spoken);
        return;
    }
    if (key_echo_mode == KeyEchoMode::voice) {
        // During a run the echo holds the speech worker until it has been heard, so that
        // the program's own speech queued behind it waits for it.
        if (interpreter_is_running && !inline_input_active)
            services_->tts_queue().put(SpeechRequest::char_echo(spoken));
        else
            speak(spoken);
    } else {
        _play_char_type_sound(c);
    }
}

void MyFrame::_update_word_buffer(char32_t c) {
    if (key_echo_mode == KeyEchoMode::words) update_word_buffer(word_buffer, c);
}

void MyFrame::_trigger_word_speak() {
    if (key_echo_mode == KeyEchoMode::words && !word_buffer.empty()) speak(u32_to_utf8(word_buffer));
    word_buffer.clear();
}

void MyFrame::_process_char_echo(char32_t c) {
    _speak_character(c);
    _update_word_buffer(c);
    if (c == U' ') _trigger_word_speak();
}

void MyFrame::_handle_character_input(char32_t c) {
    if (inline_input_active) {
        const long p = output_text->GetInsertionPoint();
        const std::u32string text = field_text(output_text);
        const size_t at = std::min(static_cast<size_t>(std::max(p, 0L)), text.size());
        const std::u32string updated = text.substr(0, at) + c + text.substr(at);
        post_to_frame([updated, p](MyFrame& f) {
            f.output_text->SetValue(wxString::FromUTF8(u32_to_utf8(updated)));
            f.output_text->SetInsertionPoint(p + 1);
        });
    } else {
        std::lock_guard lock(key_buffer_lock);
        last_key_pressed = std::u32string(1, c);
    }
    _update_word_buffer(c);
    _speak_character(c);
}

std::u32string MyFrame::_get_key_buffer() {
    KeyBufferValue key;
    {
        std::lock_guard lock(key_buffer_lock);
        key = std::move(last_key_pressed);
        last_key_pressed = std::u32string();
    }
    return key_buffer_text(key);
}

// ---------------------------------------------------------------------------------------
// Echo and keyboard modes

void MyFrame::_set_key_echo_mode(KeyEchoMode mode) {
    key_echo_mode = mode;
    if (SoundWorker* sounds = services_->sound_worker())
        sounds->set_key_echo_mode(std::string(mode_name(mode)));
}

void MyFrame::toggle_key_echo() {
    const double now = wall_clock_seconds();
    if (now - last_toggle_time < debounce_period) return;
    last_toggle_time = now;
    KeyEchoMode next = KeyEchoMode::voice;
    std::string name;
    switch (key_echo_mode) {
        case KeyEchoMode::voice:
            next = KeyEchoMode::sound;
            name = _("Sounds");
            break;
        case KeyEchoMode::sound:
            next = KeyEchoMode::words;
            name = _("Words");
            break;
        case KeyEchoMode::words:
            next = KeyEchoMode::voice;
            name = _("Characters");
            break;
    }
    _set_key_echo_mode(next);
    announce(format_message(_("Echo %s"), {name}));
    update_menu_state();
}

void MyFrame::toggle_braille_keyboard() {
    const double now = wall_clock_seconds();
    if (now - last_toggle_time < debounce_period) return;
    last_toggle_time = now;
    switch (keyboard_mode) {
        case KeyboardMode::classic: on_set_keyboard_type(KeyboardMode::braille); break;
        case KeyboardMode::braille: on_set_keyboard_type(KeyboardMode::automatic); break;
        case KeyboardMode::automatic: on_set_keyboard_type(KeyboardMode::classic); break;
    }
}

void MyFrame::on_set_keyboard_type(KeyboardMode mode) {
    if (mode == keyboard_mode) return;
    keyboard_mode = mode;
    const std::string name = mode == KeyboardMode::classic   ? _("Standard")
                             : mode == KeyboardMode::braille ? _("Braille")
                                                             : _("Automatic");
    announce(format_message(_("%s keyboard"), {name}));
    update_menu_state();
}

bool MyFrame::_is_braille_currently_active() {
    if (keyboard_mode == KeyboardMode::braille) return true;
    if (keyboard_mode != KeyboardMode::automatic) return false;
    wxWindow* focus = wxWindow::FindFocus();
    if (focus && (focus == input_field || focus == editor)) return false;
    return !inline_input_active;
}

// ---------------------------------------------------------------------------------------
// The input field's handlers

void MyFrame::on_input_field_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const bool ctrl = event.ControlDown();

    if (virtual_screen_active) {
        // The virtual screen's keys come with the virtual screen; nothing can open it yet.
        _play_invalid_key_sound();
        return;
    }
    if (key == WXK_TAB) return;
    if (key == WXK_CONTROL) {
        if (Event* interrupt = owner_tts_interrupt_event()) interrupt->set();
        std::weak_ptr<MyFrame*> token = alive_;
        post_to_gui_later(10ms, [token] {
            if (auto self = token.lock()) (*self)->services_->tts_queue().put(SpeechRequest::interrupt());
        });
        event.Skip();
        return;
    }
    if (key == WXK_UP || key == WXK_DOWN) {
        int lock_value = 0;
        try {
            lock_value = services_->memory_map().peek(kVirtualScreenLockCell);
        } catch (...) {
        }
        if (lock_value > 0)
            _put_sound(key_click());
        else
            // The virtual screen is not built yet: the key is refused with the tone.
            _play_invalid_key_sound();
        return;
    }
    if (key == WXK_ESCAPE) {
        if (line_edit_mode) {
            line_edit_mode = false;
            inline_input_active = false;
            speak(_("Cancelled"));
            post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(); });
        }
        return;
    }

    std::optional<CaretKey> caret_key;
    switch (key) {
        case WXK_LEFT: caret_key = CaretKey::Left; break;
        case WXK_RIGHT: caret_key = CaretKey::Right; break;
        case WXK_HOME: caret_key = CaretKey::Home; break;
        case WXK_END: caret_key = CaretKey::End; break;
        case WXK_BACK: caret_key = CaretKey::Back; break;
        case WXK_DELETE: caret_key = CaretKey::Delete; break;
        default: break;
    }
    if (caret_key) {
        _put_sound(key_click());
        const std::u32string text = field_text(input_field);
        const long n = static_cast<long>(text.size());
        const long p = std::min(input_field->GetInsertionPoint(), n);
        const CaretAction action = caret_key_action(*caret_key, p, n);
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

    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        _put_sound(key_click());
        const std::string text = u32_to_utf8(strip(field_text(input_field)));
        if (line_edit_mode) {
            line_edit_mode = false;
            inline_input_active = false;
            if (text.empty()) {
                post_to_frame([](MyFrame& f) { f._prepare_gui_for_conversational_input(); });
            } else {
                // The edited line is executed by the conversational loop, never here: it may
                // print or ask for INPUT, which waits for this very thread. The loop then
                // announces "Ready" once, after the command.
                _store_input_result(text);
                input_event.set();
            }
            return;
        }
        _store_input_result(text);
        post_to_frame([text](MyFrame& f) { f.simple_append(text + "\n"); });
        // The clearing is posted before the consumer wakes, so that it cannot come after
        // what the consumer puts into the field (EDIT's line, INPUT's prompt).
        post_to_frame([](MyFrame& f) { f.input_field->Clear(); });
        input_event.set();
        return;
    }
    if (ctrl && key == 'E') {
        toggle_key_echo();
        return;
    }
    if (ctrl && key == 'B') {
        toggle_braille_keyboard();
        return;
    }
    event.Skip();
}

void MyFrame::on_input_field_char(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    const wxChar unicode = event.GetUnicodeKey();
    if (key < 32 && static_cast<long>(unicode) < 32) {
        event.Skip();
        return;
    }
    if (unicode != WXK_NONE && static_cast<long>(unicode) >= WXK_SPACE)
        _process_char_echo(static_cast<char32_t>(unicode));
    else if (key >= 32 && key < 256)
        _process_char_echo(static_cast<char32_t>(key));
    event.Skip();
}

void MyFrame::on_input_field_key_up(wxKeyEvent& event) { event.Skip(); }

void MyFrame::on_input_field_text(wxCommandEvent& event) { event.Skip(); }

}  // namespace vornix
