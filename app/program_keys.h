// The keys of a running program and the virtual screen, without a window: the run's control
// keys, the arrow combinations, the key buffer that KEY$ reads, the characters typed to a
// run, and the virtual screen (a frozen copy of the output area read with a cursor of its
// own) with its entry from Up or Down and its keys. The braille chords go to the braille
// keyboard; the window carries out the rest through the ProgramKeysView.
//
// Threads: GUI thread, except take_key_buffer and clear_key_buffer (any thread).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "app/feature_services.h"
#include "app/language_files.h"
#include "app/virtual_screen.h"
#include "input/key_combo.h"
#include "input/key_echo.h"

namespace vornix {

class BrailleKeyboard;

// The window as the program keys see it.
class ProgramKeysView {
public:
    virtual ~ProgramKeysView() = default;
    // The run's state.
    virtual bool program_running() const = 0;
    virtual bool run_paused() const = 0;
    virtual bool input_pending() const = 0;
    // The run's control keys: F1 (run or interrupt), Shift+F1, the resume of a paused
    // program, Shift+F2's pause, F6.
    virtual void run_or_interrupt() = 0;
    virtual void interrupt_program() = 0;
    virtual void resume_program() = 0;
    virtual void pause_program() = 0;
    virtual void toggle_window() = 0;
    // A command's shortcut run; true when the key was one.
    virtual bool run_shortcut(const KeyPress& key) = 0;
    // Ctrl+E.
    virtual void toggle_key_echo() = 0;
    // The echo of a character typed to a run, and of Space ending the word typed to it.
    virtual void echo_during_run(char32_t c) = 0;
    virtual void space_during_run() = 0;
    // A character typed while INPUT waits goes into the output area at its caret.
    virtual void type_into_output(char32_t c) = 0;
    // Whether Shift is down now (read from the keyboard).
    virtual bool shift_down() const = 0;
    // The output area's text; held read-only while the screen is shown, and given back
    // (editable, caret at its end) when a waiting INPUT was suspended.
    virtual std::u32string output_text() const = 0;
    virtual void hold_output_area() = 0;
    virtual void release_output_area() = 0;
    // After leaving the screen, the keys go back where they came from.
    virtual void focus_after_screen() = 0;
};

class ProgramKeys {
public:
    ProgramKeys(FeatureServices services, ProgramKeysView& view, BrailleKeyboard& braille,
                const PronunciationMap& pronunciation);
    ~ProgramKeys();
    ProgramKeys(const ProgramKeys&) = delete;
    ProgramKeys& operator=(const ProgramKeys&) = delete;

    // --- Keys on the window during a run (its key sink) ---
    // True when the key goes on (to the window's accelerators, and as a typed character).
    bool key_down(const KeyPress& key);
    void key_up(const KeyPress& key);
    // True when the character event goes on.
    bool char_typed(const KeyPress& key);
    // A character typed to the run: into the key buffer (or, while INPUT waits, into the
    // output area), then echoed.
    void character_input(char32_t c);
    // The key buffer receives a key code, after the key click when `click`.
    void send_key_code(int code, bool click);
    // KEY$: the key buffer's key as text, emptied. Any thread.
    std::u32string take_key_buffer();
    // Before a run: the key buffer emptied. Any thread.
    void clear_key_buffer();
    // The arrow combinations' held keys forgotten. GUI thread.
    void reset_combos() { combo_keys_.reset(); }
    bool combos_reset() const { return combo_keys_.is_reset(); }

    // --- The virtual screen ---
    bool screen_active() const { return screen_active_; }
    // Up or Down: the copy shown with its own cursor; a running program is held and a
    // waiting INPUT suspended until Escape leaves it.
    void enter_screen();
    void exit_screen();
    // The copy rebuilt from the output area (on entering, and at each positioned write
    // while it is shown).
    void sync_screen();
    // A key while the screen is shown: its reading, move, leaving or the tone.
    void screen_key(int key_code, bool ctrl);
    // F2 in the screen: the cursor's line and column said.
    void say_cursor_position() { say(screen_.report_cursor_position()); }
    // The Ctrl key: current speech stops now, and the speech worker is told 10 ms later.
    void interrupt_speech_soon();
    // A Ctrl combination runs a command: the speech worker is not told after all, since the
    // command's own speech (the help browser's first row) may already be on its way.
    void keep_speech_after_ctrl() { ++interrupt_serial_; }
    VirtualScreen& screen() { return screen_; }
    // Up or Down in the input field: armed as on the window (the lock cell read there).
    int virtual_screen_lock() const;

private:
    ComboKeyState::Host combo_host();
    void say(const ScreenResponse& response);

    FeatureServices services_;
    ProgramKeysView& view_;
    BrailleKeyboard& braille_;
    const PronunciationMap& pronunciation_;

    KeyBufferValue last_key_pressed_{std::u32string()};  // under key_buffer_lock_
    std::mutex key_buffer_lock_;
    ComboKeyState combo_keys_;

    bool screen_active_ = false;
    // The copy of the output area with its cursor, taken on entering.
    VirtualScreen screen_;
    // Whether entering held a running program, and suspended a waiting INPUT.
    bool program_was_paused_ = false;
    bool input_was_paused_ = false;
    // Counts the delayed interrupts arranged and withdrawn: one is sent only while it is the last.
    uint64_t interrupt_serial_ = 0;
    // Posted calls find nothing to reach once the owner has gone.
    std::shared_ptr<ProgramKeys*> alive_;
};

}  // namespace vornix
