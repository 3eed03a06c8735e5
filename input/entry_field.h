// The spoken one-line entry field of the name and search dialogs, without a window: every
// caret and deletion key clicks and then speaks what the caret reaches or what the key
// removes (Back or Delete on a selection removes it: "Deleted ..."), the ends of the text beep, typed characters are echoed by the key echo, braille
// chords type into the field, Ctrl+B and Ctrl+E switch the keyboard and echo modes, and Ctrl
// alone silences speech. The field keeps no state of its own: speech, cues, the echo and the
// chord keys are its host's (the main window), the text is the control's.
//
// Threads: GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "common/modes.h"
#include "common/requests.h"
#include "input/braille_keys.h"

namespace vornix {

// What the entry field asks of the window that owns the speech, the echo and the keyboard.
class EntryFieldHost {
public:
    virtual ~EntryFieldHost() = default;
    // Speech that cuts off whatever is being said; nothing for an empty text.
    virtual void speak(const std::string& text) = 0;
    // Blocking speech at the normal pitch; `on_done` runs on the GUI thread once it has been
    // heard or cut off.
    virtual void speak_then(const std::string& text, std::function<void()> on_done) = 0;
    // `speak(text)` on the GUI thread after `delay`.
    virtual void speak_after(std::chrono::milliseconds delay, const std::string& text) = 0;
    virtual void put_sound(SoundRequest request) = 0;
    // Ctrl alone: current speech stops.
    virtual void interrupt_speech() = 0;
    virtual void toggle_braille_keyboard() = 0;
    virtual void toggle_key_echo() = 0;
    virtual KeyEchoMode key_echo_mode() const = 0;
    // The spoken form of a character: its entry in the pronunciation table, else itself.
    virtual std::string spoken_form(char32_t c) const = 0;
    // The key echo of one typed character (with the word echo).
    virtual void echo_typed_character(char32_t c) = 0;
    // The word collected for the word echo is dropped.
    virtual void forget_typed_word() = 0;

    // Braille: whether keys are read as chords now; whether a key is one of the chord keys
    // (never without a braille converter); the chord's text (none for a prefix chord or a
    // pattern the table lacks); the converter's lasting capital or number mode ended.
    virtual bool braille_active() = 0;
    virtual bool is_braille_key(int key_code) const = 0;
    virtual std::optional<std::u32string> process_chord(const std::set<int>& key_codes) = 0;
    virtual void reset_braille_prefix() = 0;
    // The chord keys held, shared with the window's other text areas.
    virtual BrailleKeyState& braille_keys() = 0;
};

// The control the field's keys work on: a one-line text with a caret (the character at the
// caret is the one after it).
class EntryFieldText {
public:
    virtual ~EntryFieldText() = default;
    virtual std::u32string text() const = 0;
    virtual long caret() const = 0;
    // Moves the caret; a selection is given up.
    virtual void set_caret(long position) = 0;
    // Writes `text` at the caret (over a selection), the caret after it.
    virtual void write(const std::u32string& text) = 0;
    // The selected span's first position and the one after its last; both the same when
    // nothing is selected. (The control may keep its caret anywhere in or beside it.)
    virtual std::pair<long, long> selection() const = 0;
};

class SpokenEntryField {
public:
    SpokenEntryField(EntryFieldHost& host, EntryFieldText& field) : host_(host), field_(field) {}

    // Each returns whether the key goes on to the control (true) or is swallowed (false).
    // `key_code` is a code of input/key_codes.h or a letter's upper-case character.
    bool on_key_down(int key_code, bool ctrl);
    // `unicode` is the typed character, 0 when the key has none.
    bool on_char(int key_code, char32_t unicode);
    bool on_key_up(int key_code);

private:
    // The echo of a character typed as a braille chord, taken from the field's text.
    void echo_chord_text(const std::u32string& typed);

    EntryFieldHost& host_;
    EntryFieldText& field_;
};

}  // namespace vornix
