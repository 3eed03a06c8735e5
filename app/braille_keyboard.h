// The braille keys, without a window: the keyboard type (standard, braille, automatic) with
// its toggle, the braille table's handler and the chord being formed by the keys held. The
// input field, the editor, the running program's window and the entry dialogs hand their
// chord keys here and type what a chord gives.
//
// Threads: GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/feature_services.h"
#include "input/braille_input_handler.h"
#include "input/braille_keys.h"
#include "input/keyboard_modes.h"

namespace vornix {

// The window as the braille keys see it.
class BrailleKeyboardView {
public:
    virtual ~BrailleKeyboardView() = default;
    // Whether the keyboard focus is in the input field or the editor.
    virtual bool focus_in_text_field() const = 0;
    // Whether INPUT waits for its answer in the output area.
    virtual bool input_pending() const = 0;
    // The menus' checks after a change of the keyboard type.
    virtual void refresh_menus() = 0;
};

class BrailleKeyboard {
public:
    BrailleKeyboard(FeatureServices services, BrailleKeyboardView& view);

    // The interface language's table loaded (replacing any before): a table that cannot be
    // used is told through `notify`; a fault of the file throws, and no table is kept.
    void load_table(const std::string& table_path,
                    std::function<void(const std::string& message)> notify);
    void forget_table() { handler_.reset(); }
    bool has_table() const { return handler_ != nullptr; }

    KeyboardMode mode() const { return mode_; }
    // The Input menu's keyboard items: the type set and "%s keyboard" announced; nothing
    // when it is the type in force.
    void set_mode(KeyboardMode mode);
    // Ctrl+B: the next type, unless the debounce it shares with the echo toggle refuses.
    void toggle();
    // The shared debounce of Ctrl+E and Ctrl+B: true when a toggle is accepted now.
    bool accept_toggle();
    // The debounce's period forgotten: the next toggle is accepted at once.
    void forget_toggle_time() { debounce_.forget(); }

    // Whether typed keys are braille chords now.
    bool active() const;
    // Whether the key is one of the table's chord keys (none without a table).
    bool is_table_key(int key_code) const { return handler_ && handler_->is_chord_key(key_code); }
    // Whether the key is a chord key while braille input is active.
    bool is_chord_key(int key_code) const { return is_table_key(key_code) && active(); }
    // The prefix state back to lower case, when braille input is active.
    void reset_prefix();

    // A chord key went down.
    void key_down(int key_code) { keys_.key_down(key_code); }
    // A chord key went up in the input field, in the editor or on the running program's
    // window: what the chord completed by it types, if anything (never empty).
    std::optional<std::u32string> key_up_in_field(int key_code);
    std::optional<std::u32string> key_up_in_editor(int key_code, bool is_space);
    std::optional<std::u32string> key_up_on_window(int key_code, bool skip);
    // What a chord of key codes types (the entry dialogs' own chords); none without a table.
    std::optional<std::u32string> process_chord(const std::set<int>& key_codes);
    // The keys held and the chord forgotten (a run's start).
    void reset_keys() { keys_.reset(); }
    // The chord state the entry dialogs form their chords in.
    BrailleKeyState& key_state() { return keys_; }

private:
    std::optional<std::u32string> typed(const std::optional<std::set<int>>& chord);

    FeatureServices services_;
    BrailleKeyboardView& view_;
    KeyboardMode mode_ = KeyboardMode::classic;
    ToggleDebounce debounce_;
    // Built from the interface language's table; none when the table could not be read.
    std::unique_ptr<BrailleInputHandler> handler_;
    BrailleKeyState keys_;
};

}  // namespace vornix
