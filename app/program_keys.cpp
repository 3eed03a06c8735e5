#include "app/program_keys.h"

#include <chrono>

#include "app/braille_keyboard.h"
#include "app/speech.h"
#include "audio/sound_worker.h"
#include "audio/speech_worker.h"
#include "basic/memory_map.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/text.h"
#include "input/key_codes.h"
#include "input/run_keys.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;

// The emulated machine's switch: a value above 0 keeps Up and Down from opening the
// virtual screen, so that they reach the program.
constexpr int kVirtualScreenLockCell = 50730;

// The key codes the key buffer receives for the editing keys.
constexpr int kEnterCode = 13, kBackCode = 8, kDeleteCode = 7, kEscapeCode = 27;

// 290 Hz and 435 Hz together for 100 ms, the sound of entering and leaving.
ToneParams virtual_screen_tone() { return ToneParams{{290, 435}, 100, 5}; }

// The virtual cursor's edge click: a bare click number, so current speech stops first.
constexpr int kEdgeClick = 16;

}  // namespace

ProgramKeys::ProgramKeys(FeatureServices services, ProgramKeysView& view, BrailleKeyboard& braille,
                         const PronunciationMap& pronunciation)
    : services_(std::move(services)),
      view_(view),
      braille_(braille),
      pronunciation_(pronunciation),
      alive_(std::make_shared<ProgramKeys*>(this)) {
    combo_keys_ = ComboKeyState(combo_host());
}

ProgramKeys::~ProgramKeys() = default;

// ---------------------------------------------------------------------------------------
// The key buffer

void ProgramKeys::send_key_code(int code, bool click) {
    if (click) services_.sound(SoundRequest::interface_click(2));
    std::lock_guard lock(key_buffer_lock_);
    last_key_pressed_ = code;
}

std::u32string ProgramKeys::take_key_buffer() {
    KeyBufferValue key;
    {
        std::lock_guard lock(key_buffer_lock_);
        key = std::move(last_key_pressed_);
        last_key_pressed_ = std::u32string();
    }
    return key_buffer_text(key);
}

void ProgramKeys::clear_key_buffer() {
    std::lock_guard lock(key_buffer_lock_);
    last_key_pressed_ = std::u32string();
}

void ProgramKeys::character_input(char32_t c) {
    if (view_.input_pending()) {
        view_.type_into_output(c);
    } else {
        std::lock_guard lock(key_buffer_lock_);
        last_key_pressed_ = std::u32string(1, c);
    }
    view_.echo_during_run(c);
}

int ProgramKeys::virtual_screen_lock() const {
    if (!services_.memory_map) return 0;
    try {
        return services_.memory_map->peek(kVirtualScreenLockCell);
    } catch (...) {
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// The run's keys

ComboKeyState::Host ProgramKeys::combo_host() {
    ComboKeyState::Host host;
    host.after = [this](double seconds, std::function<void()> call) {
        std::weak_ptr<ProgramKeys*> token = alive_;
        post_to_gui_later(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::duration<double>(seconds)),
                          [token, call = std::move(call)] {
                              if (!token.expired()) call();
                          });
    };
    host.shift_down = [this] { return view_.shift_down(); };
    host.send = [this](int code, bool click) { send_key_code(code, click); };
    host.virtual_screen_active = [this] { return screen_active_; };
    host.enter_virtual_screen = [this] { enter_screen(); };
    return host;
}

bool ProgramKeys::key_down(const KeyPress& key) {
    const int key_code = key.code;
    const bool paused = view_.run_paused();

    // Any key stops blocking speech (program output, an INPUT prompt, an echo) and a sound
    // that may be cut short, and every key does while the screen is read or the run paused.
    const SpeechWorker* speech = services_.speech_worker ? services_.speech_worker() : nullptr;
    const SoundWorker* sounds = services_.sound_worker ? services_.sound_worker() : nullptr;
    if ((speech && speech->is_in_blocking_speak()) || screen_active_ || paused ||
        (sounds && sounds->is_sound_playing()))
        services_.interrupt_now();

    switch (run_key_action(key_code, key.ctrl, key.shift, key.alt, paused)) {
        case RunKeyAction::interrupt:
            // F1 toggles between running and interrupting; Shift+F1 only interrupts.
            if (key.shift)
                view_.interrupt_program();
            else
                view_.run_or_interrupt();
            return false;
        case RunKeyAction::resume: view_.resume_program(); return false;
        case RunKeyAction::silence:
            if (services_.tts_queue) services_.tts_queue->put(SpeechRequest::interrupt());
            return false;
        case RunKeyAction::toggle_window: view_.toggle_window(); return false;
        case RunKeyAction::pass_on: break;
    }

    if (key_code == key::tab) return false;
    if (key_code == key::function_key(2) && key.shift) {
        view_.pause_program();
        return false;
    }
    if (key_code == key::up || key_code == key::down)
        combo_keys_.arm_virtual_screen(key_code, key.shift, virtual_screen_lock());
    if (screen_active_) {
        combo_keys_.disarm();
        screen_key(key_code, key.ctrl);
        return false;
    }
    // The commands' shortcuts, as in the input field and the editor: each command answers
    // with its refusal during a run, or runs. The window's menus do not see the sink's keys.
    if (view_.run_shortcut(key)) return false;
    if (key.ctrl && key_code == 'B') {
        braille_.toggle();
        return false;
    }
    if (key.ctrl && key_code == 'E') {
        view_.toggle_key_echo();
        return false;
    }
    if (braille_.is_chord_key(key_code)) {
        braille_.key_down(key_code);
        return false;
    }
    switch (key_code) {
        case key::enter:
        case key::numpad_enter: send_key_code(kEnterCode, true); return false;
        case key::back: send_key_code(kBackCode, true); return false;
        case key::del: send_key_code(kDeleteCode, true); return false;
        case key::escape: send_key_code(kEscapeCode, false); return false;
        default: break;
    }
    if (combo_keys_.key_down(key_code, key.shift)) return false;
    return true;
}

void ProgramKeys::key_up(const KeyPress& key) {
    const int key_code = key.code;
    if (braille_.is_chord_key(key_code)) {
        // Space that ended an arrow combination types no braille space.
        const bool skip = key_code == key::space && combo_keys_.arrow_with_space_combo();
        if (auto typed = braille_.key_up_on_window(key_code, skip))
            for (char32_t c : *typed) character_input(c);
    }
    combo_keys_.key_up(key_code, view_.input_pending());
}

bool ProgramKeys::char_typed(const KeyPress& key) {
    if (braille_.active() && key.code != key::space) return true;
    if (!view_.program_running() && !view_.input_pending()) return true;
    const long unicode = static_cast<long>(key.unicode);
    // Control characters and keys without a character do nothing.
    if (unicode < 32) return false;
    // Space alone reaches the program when it is released; it ends the word typed to the run.
    if (unicode == 32 && !view_.input_pending()) {
        view_.space_during_run();
        return false;
    }
    character_input(static_cast<char32_t>(unicode));
    return false;
}

// ---------------------------------------------------------------------------------------
// The virtual screen

void ProgramKeys::interrupt_speech_soon() {
    services_.interrupt_now();
    std::weak_ptr<ProgramKeys*> token = alive_;
    SpeechQueue* queue = services_.tts_queue;
    const uint64_t serial = ++interrupt_serial_;
    post_to_gui_later(10ms, [token, queue, serial] {
        const std::shared_ptr<ProgramKeys*> keys = token.lock();
        if (keys && (*keys)->interrupt_serial_ == serial && queue) queue->put(SpeechRequest::interrupt());
    });
}

void ProgramKeys::sync_screen() { screen_.sync_from_output(view_.output_text()); }

void ProgramKeys::say(const ScreenResponse& response) {
    if (response.edge_click) services_.sound(SoundRequest::interface_click(kEdgeClick));
    if (response.speak) services_.speak(*response.speak);
}

void ProgramKeys::enter_screen() {
    if (screen_active_) return;
    combo_keys_.disarm();
    if (view_.input_pending()) input_was_paused_ = true;
    screen_active_ = true;
    program_was_paused_ = false;
    if (view_.program_running()) {
        // The run thread holds before its next chunk of steps.
        if (services_.pause_event) services_.pause_event->clear();
        program_was_paused_ = true;
    }
    sync_screen();
    screen_.place_cursor_for_entry();
    services_.sound(SoundRequest::sound(virtual_screen_tone()));
    // The row under the cursor follows the announcement, also when the screen has been left
    // meanwhile (the later of the two cuts the other off).
    if (services_.speak_with_done) {
        std::weak_ptr<ProgramKeys*> token = alive_;
        services_.speak_with_done(_("Virtual screen"), [token] {
            if (auto self = token.lock()) (*self)->say((*self)->screen_.speak_current_line());
        });
    }
    view_.hold_output_area();
}

void ProgramKeys::exit_screen() {
    if (!screen_active_) return;
    combo_keys_.disarm();
    screen_active_ = false;
    services_.sound(SoundRequest::sound_then_tts(virtual_screen_tone(), _("End of virtual screen")));
    if (program_was_paused_) {
        // A pause the user asked for meanwhile stays until its own key.
        if (!view_.run_paused() && services_.pause_event) services_.pause_event->set();
        program_was_paused_ = false;
    }
    if (input_was_paused_) {
        input_was_paused_ = false;
        view_.release_output_area();
    }
    view_.focus_after_screen();
}

void ProgramKeys::screen_key(int key_code, bool ctrl) {
    const VirtualScreen::KeyResult result = screen_.key(key_code, ctrl, pronunciation_);
    switch (result.action) {
        case ScreenKeyAction::served: say(result.response); return;
        case ScreenKeyAction::leave: exit_screen(); return;
        case ScreenKeyAction::interrupt_speech: interrupt_speech_soon(); return;
        case ScreenKeyAction::invalid: services_.sound(invalid_key_sound()); return;
    }
}

}  // namespace vornix
