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

    // A character typed into the input field: in word echo, a space speaks the word typed
    // before it. The word is forgotten at every space, whatever the mode.
    Echo typed_in_field(char32_t c);
    // A character typed to a running program: the word grows as in the field, but no word
    // is spoken.
    Echo typed_during_run(char32_t c);
    // The word being typed is dropped (a dialog that takes typing starts a word of its own).
    void forget_word() { word_buffer_.clear(); }

private:
    Echo character_echo(char32_t c) const;

    KeyEchoMode mode_ = KeyEchoMode::voice;
    std::u32string word_buffer_;
};

// What the key buffer holds: a key code put by the window's key handlers (13 for Enter, an
// arrow combination's code, ...) or a typed character; the empty text means no key.
using KeyBufferValue = std::variant<int, std::u32string>;

// The text KEY$ gives for a key buffer value: a code from 0 to 255 as the one character
// with that code point, any other code as the empty text, a text unchanged.
std::u32string key_buffer_text(const KeyBufferValue& value);

}  // namespace vornix
