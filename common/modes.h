// The application's modes as values. Their names exist only where a text names them: the
// settings file and the key-echo menu's state.
#pragma once

#include <optional>
#include <string_view>

namespace vornix {

// Which part of the window takes the user's typing: the input field of interactive mode or
// the program editor.
enum class ActiveMode { conversational, editor };

// How a typed key is echoed: each character spoken, a cue sound per character, or a cue per
// character with the whole word spoken at its end.
enum class KeyEchoMode { voice, sound, words };

// Which keyboard the typing comes from: a standard keyboard, six-dot braille chords, or
// braille outside the text fields and standard keys inside them.
enum class KeyboardMode { classic, braille, automatic };

// The names that stand for the modes in stored and interchanged text.
std::string_view mode_name(ActiveMode mode);
std::string_view mode_name(KeyEchoMode mode);
std::string_view mode_name(KeyboardMode mode);
std::optional<ActiveMode> active_mode_from_name(std::string_view name);
std::optional<KeyEchoMode> key_echo_mode_from_name(std::string_view name);
std::optional<KeyboardMode> keyboard_mode_from_name(std::string_view name);

}  // namespace vornix
