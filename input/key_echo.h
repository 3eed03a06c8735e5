// The key echo's rules for one typed character, and the emulated machine's one-slot key
// buffer as KEY$ reads it. The main window applies them (speech and cue requests); nothing
// here queues or speaks.
#pragma once

#include <string>
#include <variant>

#include "common/modes.h"

namespace vornix {

// The echo cue for the kind of a typed character, tested in this order: a lower-case letter
// (any script) "eletter", an upper-case letter "ecapital", a character with the Unicode
// digit property "enumber", anything else (space, punctuation, uncased letters) "esign".
std::string echo_sound_name(char32_t c);

// The word echo's buffer after typing `c`: a letter or digit is appended, white space leaves
// the buffer as it is (the word is ended by the caller), any other character empties it.
void update_word_buffer(std::u32string& buffer, char32_t c);

// The echo of typed characters in one key echo mode, with the word being typed. GUI thread.
class KeyEcho {
public:
    // What one typed character is to be heard as, in this order: the character itself
    // (spoken, or its cue sound), then the word it ended, if any.
    struct Echo {
        bool speak_character = false;  // speak the character's name
        std::string cue;               // else the echo cue of echo_sound_name
        std::u32string word;           // then speak this word (empty: none)
        bool operator==(const Echo&) const = default;
    };

    KeyEchoMode mode() const { return mode_; }
    void set_mode(KeyEchoMode mode) { mode_ = mode; }

    // A character typed into a text field (the input field, the editor, an entry dialog): in
    // word echo, a space speaks the word typed before it. The word is forgotten at every
    // space, whatever the mode.
    Echo typed_in_field(char32_t c);
    // A character typed to a running program (or to its INPUT): the same, but the word is
    // the run's own: a word begun in a field and one begun during a run never join.
    Echo typed_during_run(char32_t c);
    // Space typed to a running program, which takes it as a key and not as a character: it
    // ends the run's word as a typed space does; the word to speak (word echo, not empty).
    std::u32string space_during_run();
    // The word being typed is dropped (a dialog that takes typing starts a word of its own,
    // a line sent with Enter ends the one typed in it).
    void forget_word() { word_buffer_.clear(); }

private:
    Echo character_echo(char32_t c) const;
    Echo typed(char32_t c, bool during_run);
    // The word starts afresh where the typing moves between a field and a run.
    void word_of(bool during_run);
    std::u32string end_word();

    KeyEchoMode mode_ = KeyEchoMode::voice;
    std::u32string word_buffer_;
    bool word_of_run_ = false;  // the word's characters were typed during a run
};

// What the key buffer holds: a key code put by the window's key handlers (13 for Enter, an
// arrow combination's code, ...) or a typed character; the empty text means no key.
using KeyBufferValue = std::variant<int, std::u32string>;

// The text KEY$ gives for a key buffer value: a code from 0 to 255 as the one character
// with that code point, any other code as the empty text, a text unchanged.
std::u32string key_buffer_text(const KeyBufferValue& value);

}  // namespace vornix
