// The key echo's rules for one typed character, and the emulated machine's one-slot key
// buffer as KEY$ reads it. The main window applies them (speech and cue requests); nothing
// here queues or speaks.
#pragma once

#include <string>
#include <variant>

namespace vornix {

// The echo cue for the kind of a typed character, tested in this order: a lower-case letter
// (any script) "eletter", an upper-case letter "ecapital", a character with the Unicode
// digit property "enumber", anything else (space, punctuation, uncased letters) "esign".
std::string echo_sound_name(char32_t c);

// The word echo's buffer after typing `c`: a letter or digit is appended, white space leaves
// the buffer as it is (the word is ended by the caller), any other character empties it.
void update_word_buffer(std::u32string& buffer, char32_t c);

// What the key buffer holds: a key code put by the window's key handlers (13 for Enter, an
// arrow combination's code, ...) or a typed character; the empty text means no key.
using KeyBufferValue = std::variant<int, std::u32string>;

// The text KEY$ gives for a key buffer value: a code from 0 to 255 as the one character
// with that code point, any other code as the empty text, a text unchanged.
std::u32string key_buffer_text(const KeyBufferValue& value);

}  // namespace vornix
