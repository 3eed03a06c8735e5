/*
 * Carries out the keys of a spoken one-line field by asking its host for speech, sounds and
 * braille and its control for text and caret. A key press passes through a fixed series of tests,
 * and caret_key_action decides what a caret or deletion key does once no selection is involved.
 * Ordinary typing is echoed in on_char, while braille chords gather on key-down and are written
 * and echoed on key-up. The boolean results tell the caller whether the control still gets the
 * key.
 */
#include "input/entry_field.h"

#include <algorithm>

#include "common/text.h"
#include "input/editor_text.h"
#include "input/input_field.h"
#include "input/key_codes.h"
#include "input/key_echo.h"
// Last, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

// How long after Back or Delete the removed character is spoken: the control has deleted it
// by then, so its speech does not come before the change it describes.
constexpr auto kDeletedCharDelay = 30ms;

std::optional<CaretKey> caret_key(int key_code) {
    switch (key_code) {
        case key::left: return CaretKey::Left;
        case key::right: return CaretKey::Right;
        case key::home: return CaretKey::Home;
        case key::end: return CaretKey::End;
        case key::back: return CaretKey::Back;
        case key::del: return CaretKey::Delete;
        default: return std::nullopt;
    }
}

bool is_navigation_or_deletion(int key_code) {
    return caret_key(key_code) || key_code == key::up || key_code == key::down;
}

}  // namespace

// The order of tests matters: Tab and the two Ctrl shortcuts come before the chord test, so they
// work even when their key is also a chord key.
bool SpokenEntryField::on_key_down(int key_code, bool ctrl) {
    if (key_code == key::tab) return false;
    if (ctrl && key_code == 'B') {
        host_.toggle_braille_keyboard();
        return false;
    }
    if (ctrl && key_code == 'E') {
        host_.toggle_key_echo();
        return false;
    }
    if (host_.braille_active()) {
        // This does not end the handling: unless the key is a chord key too, it goes on to move or
        // delete below.
        if (is_navigation_or_deletion(key_code)) host_.reset_braille_prefix();
        if (host_.is_braille_key(key_code)) {
            host_.braille_keys().key_down(key_code);
            return false;
        }
    }
    if (key_code == key::control) {
        host_.interrupt_speech();
        return true;
    }
    // Read once, before anything changes: the indexes below refer to this copy, so a removed
    // character or selection can still be spoken after the control's text has changed.
    const std::u32string text = field_.text();
    if (key_code == key::up || key_code == key::down) {
        host_.put_sound(SoundRequest::interface_click(2));
        host_.speak(text.empty() ? _("Blank") : u32_to_utf8(text));
        return false;
    }
    const std::optional<CaretKey> caret = caret_key(key_code);
    if (!caret) return true;

    host_.put_sound(SoundRequest::interface_click(2));
    const long n = static_cast<long>(text.size());
    if (*caret == CaretKey::Back || *caret == CaretKey::Delete) {
        // A selection goes whole, wherever the control left its caret (at 0 after the
        // search dialog selected the text it offers).
        const auto [from, to] = field_.selection();
        // The ends may come in either order or lie outside the text; sorted and clamped they are
        // valid for substr, and an empty span falls through to the single-character case.
        const long first = std::clamp(std::min(from, to), 0L, n);
        const long last = std::clamp(std::max(from, to), 0L, n);
        if (first < last) {
            // Writing an empty text over the selection removes it, so the key must not reach the
            // control as well, or it would delete one more character.
            field_.write(U"");
            host_.speak(long_text_message(text.substr(static_cast<size_t>(first),
                                                      static_cast<size_t>(last - first)),
                                          N_("Deleted %s"), N_("Deleted %s characters.")));
            return false;
        }
    }
    const long p = std::clamp(field_.caret(), 0L, n);
    const CaretAction action = caret_key_action(*caret, p, n);
    auto spoken_at = [&](long i) { return host_.spoken_form(text[static_cast<size_t>(i)]); };
    if (action.move_to) field_.set_caret(*action.move_to);
    if (action.speak_index) host_.speak(spoken_at(*action.speak_index));
    // The callback can run after this method has returned, so it holds the host and not this
    // field; the host must still exist by then.
    if (action.speak_then_beep)
        host_.speak_then(spoken_at(*action.speak_then_beep),
                         [&host = host_] { host.put_sound(SoundRequest::beep()); });
    // The spoken form is worked out now, from the copy; only the speaking waits.
    if (action.speak_later) host_.speak_after(kDeletedCharDelay, spoken_at(*action.speak_later));
    if (action.beep) host_.put_sound(SoundRequest::beep());
    // Back and Delete go on to the control when there is a character to remove, because the
    // control does that deletion itself.
    return !action.consumed;
}

bool SpokenEntryField::on_char(int key_code, char32_t unicode) {
    // The key-down was taken for the chord, so its char event must neither type nor echo.
    if (host_.braille_active() && host_.is_braille_key(key_code)) return false;
    if (const std::optional<char32_t> c = typed_character(key_code, unicode))
        host_.echo_typed_character(*c);
    return true;
}

bool SpokenEntryField::on_key_up(int key_code) {
    if (!host_.braille_active() || !host_.is_braille_key(key_code)) return true;
    const std::optional<std::set<int>> chord = host_.braille_keys().key_up_in_field(key_code);
    // Until the released keys yield a chord, the key-up goes on to the control. Once they do, it
    // is swallowed, even if the chord gives no text.
    if (!chord) return true;
    const std::optional<std::u32string> typed = host_.process_chord(*chord);
    if (typed && !typed->empty()) {
        field_.write(*typed);
        echo_chord_text(*typed);
    }
    return false;
}

// Needs a non-empty `typed`, since typed[0] is read, and must run after the text is written, since
// the word echo reads it back from the field.
void SpokenEntryField::echo_chord_text(const std::u32string& typed) {
    switch (host_.key_echo_mode()) {
        case KeyEchoMode::voice:
            host_.speak(typed.size() == 1 ? host_.spoken_form(typed[0]) : u32_to_utf8(typed));
            return;
        case KeyEchoMode::sound:
        case KeyEchoMode::words: break;
    }
    host_.put_sound(SoundRequest::play_echo(echo_sound_name(typed[0])));
    if (host_.key_echo_mode() != KeyEchoMode::words || typed != U" ") return;
    // The word is the one the new space ends, read back from the field's text.
    const std::u32string text = field_.text();
    // The caret stands after the new space, so this is the space's own index. For "ab cd " with
    // the caret at 6, end is 5, start walks back to 3 and cd is spoken; after a second space start
    // equals end and nothing is said.
    const long end = std::min(field_.caret(), static_cast<long>(text.size())) - 1;
    if (end < 0) return;
    long start = end;
    while (start > 0 && text[static_cast<size_t>(start - 1)] != U' ') --start;
    if (start < end) host_.speak(u32_to_utf8(text.substr(start, end - start)));
}

}  // namespace vornix
