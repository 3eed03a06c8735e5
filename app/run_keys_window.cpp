// The keys of a running program's window (the key sink has the focus): the run's control
// keys, the virtual screen's entry and keys, the echo and keyboard toggles, braille chords,
// and the key codes and characters the program reads with KEY$. The arrow combinations'
// timing is ComboKeyState's; its timers are one-shot GUI timers of this window.
//
// GUI thread only.
#include <wx/event.h>
#include <wx/utils.h>

#include <chrono>

#include "app/my_frame.h"
#include "audio/sound_worker.h"
#include "audio/speech_worker.h"
#include "basic/memory_map.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "input/key_codes.h"
#include "input/run_keys.h"

namespace vornix {
namespace {

// The emulated machine's switch: a value above 0 keeps Up and Down from opening the
// virtual screen, so that they reach the program.
constexpr int kVirtualScreenLockCell = 50730;

// The key codes the key buffer receives for the editing keys.
constexpr int kEnterCode = 13, kBackCode = 8, kDeleteCode = 7, kEscapeCode = 27;

}  // namespace

void MyFrame::_send_key_code(int code, bool click) {
    if (click) _put_sound(SoundRequest::interface_click(2));
    std::lock_guard lock(key_buffer_lock);
    last_key_pressed = code;
}

ComboKeyState::Host MyFrame::_combo_host() {
    ComboKeyState::Host host;
    host.after = [this](double seconds, std::function<void()> call) {
        std::weak_ptr<MyFrame*> token = alive_;
        post_to_gui_later(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::duration<double>(seconds)),
                          [token, call = std::move(call)] {
                              if (!token.expired()) call();
                          });
    };
    host.shift_down = [] { return wxGetKeyState(WXK_SHIFT); };
    host.send = [this](int code, bool click) { _send_key_code(code, click); };
    host.virtual_screen_active = [this] { return virtual_screen_active; };
    host.enter_virtual_screen = [this] { _enter_virtual_screen(); };
    return host;
}

void MyFrame::on_run_key_down(wxKeyEvent& event) {
    const int key_code = event.GetKeyCode();
    const bool ctrl = event.ControlDown();
    const bool shift = event.ShiftDown();
    const bool paused = run_->state() == RunState::paused;

    // Any key stops blocking speech (program output, an INPUT prompt, an echo) and a sound
    // that may be cut short, and every key does while the screen is read or the run paused.
    const SpeechWorker* speech = services_->speech_worker();
    const SoundWorker* sounds = services_->sound_worker();
    if ((speech && speech->is_in_blocking_speak()) || virtual_screen_active || paused ||
        (sounds && sounds->is_sound_playing())) {
        if (Event* interrupt = owner_tts_interrupt_event()) interrupt->set();
    }

    switch (run_key_action(key_code, ctrl, shift, event.AltDown(), paused)) {
        case RunKeyAction::interrupt:
            // F1 toggles between running and interrupting; Shift+F1 only interrupts.
            if (shift)
                run_->on_interrupt_program();
            else
                run_program();
            return;
        case RunKeyAction::resume: run_->on_resume_program(); return;
        case RunKeyAction::silence: services_->tts_queue().put(SpeechRequest::interrupt()); return;
        case RunKeyAction::toggle_window: on_toggle_window(); return;
        case RunKeyAction::pass_on: break;
    }

    if (key_code == WXK_TAB) return;
    if (key_code == WXK_F2 && shift) {
        run_->on_pause_program();
        return;
    }
    if (key_code == WXK_UP || key_code == WXK_DOWN) {
        int lock = 0;
        try {
            lock = services_->memory_map().peek(kVirtualScreenLockCell);
        } catch (...) {
        }
        combo_keys.arm_virtual_screen(key_code, shift, lock);
    }
    if (virtual_screen_active) {
        combo_keys.disarm();
        _virtual_screen_key(key_code, ctrl);
        return;
    }
    // The commands' shortcuts, as in the input field and the editor: each command answers
    // with its refusal during a run, or runs. The window's menus do not see the sink's keys.
    if (_run_shortcut(event)) return;
    if (ctrl && key_code == 'B') {
        toggle_braille_keyboard();
        return;
    }
    if (ctrl && key_code == 'E') {
        toggle_key_echo();
        return;
    }
    if (_is_braille_chord_key(key_code)) {
        braille_keys.key_down(key_code);
        return;
    }
    switch (key_code) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: _send_key_code(kEnterCode, true); return;
        case WXK_BACK: _send_key_code(kBackCode, true); return;
        case WXK_DELETE: _send_key_code(kDeleteCode, true); return;
        case WXK_ESCAPE: _send_key_code(kEscapeCode, false); return;
        default: break;
    }
    if (combo_keys.key_down(key_code, shift)) return;
    event.Skip();
}

void MyFrame::on_run_key_up(wxKeyEvent& event) {
    const int key_code = event.GetKeyCode();
    if (_is_braille_chord_key(key_code)) {
        // Space that ended an arrow combination types no braille space.
        const bool skip = key_code == WXK_SPACE && combo_keys.arrow_with_space_combo();
        if (auto chord = braille_keys.key_up_on_window(key_code, skip)) {
            if (auto typed = braille_handler->process_chord(*chord))
                for (char32_t c : *typed) _handle_character_input(c);
        }
    }
    combo_keys.key_up(key_code, run_->input_pending());
    event.Skip();
}

void MyFrame::on_run_char(wxKeyEvent& event) {
    const int key_code = event.GetKeyCode();
    if (_is_braille_currently_active() && key_code != WXK_SPACE) {
        event.Skip();
        return;
    }
    if (!run_->program_running() && !run_->input_pending()) {
        event.Skip();
        return;
    }
    const long unicode = static_cast<long>(event.GetUnicodeKey());
    // Control characters and keys without a character do nothing.
    if (unicode < 32) return;
    // Space alone reaches the program when it is released; it ends the word typed to the run.
    if (unicode == 32 && !run_->input_pending()) {
        const std::u32string word = key_echo.space_during_run();
        if (!word.empty()) speak(u32_to_utf8(word));
        return;
    }
    _handle_character_input(static_cast<char32_t>(unicode));
}

}  // namespace vornix
