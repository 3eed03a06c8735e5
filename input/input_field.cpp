/*
 * Holds the input field's decisions as functions of their arguments, with no state kept and
 * nothing carried out. input_field_key names the action for a key, and for caret and deletion keys
 * caret_key_action then works out the move, speech and beep from the caret and the length. The
 * rest deals with typed text: which events count as characters, how a line falls into answers, and
 * whether an answer is a number.
 */
#include "input/input_field.h"

#include "common/text.h"
#include "input/key_codes.h"

namespace vornix {

// An open virtual screen takes every key before anything else is looked at. The switch ignores
// `ctrl`, so a caret key held with Control is still a caret key; only keys it does not list reach
// the two shortcuts.
FieldKey input_field_key(int key_code, bool ctrl, const FieldKeyState& state) {
    using A = FieldKeyAction;
    if (state.virtual_screen_active) return {A::virtual_screen};
    switch (key_code) {
        case key::tab: return {A::swallow};
        case key::control: return {A::interrupt_speech};
        case key::up:
        case key::down:
            return {state.virtual_screen_lock > 0 ? A::click : A::enter_virtual_screen};
        case key::escape: return {state.line_edit_mode ? A::cancel_line_edit : A::swallow};
        case key::left: return {A::caret, CaretKey::Left};
        case key::right: return {A::caret, CaretKey::Right};
        case key::home: return {A::caret, CaretKey::Home};
        case key::end: return {A::caret, CaretKey::End};
        case key::back: return {A::caret, CaretKey::Back};
        case key::del: return {A::caret, CaretKey::Delete};
        case key::enter:
        case key::numpad_enter: return {state.line_edit_mode ? A::finish_line_edit : A::submit_line};
        default: break;
    }
    if (ctrl && key_code == 'E') return {A::toggle_echo};
    if (ctrl && key_code == 'B') return {A::toggle_keyboard};
    return {A::pass_on};
}

// `p` is the caret and `n` the length; the caller should pass 0 <= p <= n. Indexes to speak refer
// to the text before the key acts.
CaretAction caret_key_action(CaretKey key, long p, long n) {
    CaretAction a;
    switch (key) {
        case CaretKey::Left:
            if (p > 0) {
                a.move_to = p - 1;
                // Keeps the index inside the text should the caret lie beyond its end.
                if (p - 1 < n) a.speak_index = p - 1;
            } else if (n > 0) {
                // At the left end the first character is spoken again before the beep, so the
                // caret's place is heard.
                a.speak_then_beep = 0;
            } else {
                a.beep = true;
            }
            break;
        case CaretKey::Right:
            if (p < n - 1) {
                a.move_to = p + 1;
                a.speak_index = p + 1;
            } else if (p == n - 1) {
                // Stepping past the last character is a valid move with nothing there to speak. In
                // a text of 3, Right at 2 moves silently to 3, and the next Right beeps. An empty
                // text goes straight to the beep.
                a.move_to = p + 1;
            } else {
                a.beep = true;
            }
            break;
        case CaretKey::Home:
            a.move_to = 0;
            if (n > 0)
                a.speak_index = 0;
            else
                a.beep = true;
            break;
        case CaretKey::End:
            a.move_to = n;
            a.beep = true;
            break;
        case CaretKey::Back:
            if (p > 0) {
                // Back removes the character before the caret: at 2 in "abc" index 1, the b, is
                // spoken.
                a.speak_later = p - 1;
                a.consumed = false;
            } else {
                a.beep = true;
            }
            break;
        case CaretKey::Delete:
            if (p < n) {
                a.speak_later = p;
                a.consumed = false;
            } else {
                a.beep = true;
            }
            break;
    }
    return a;
}

std::optional<char32_t> typed_character(int key_code, char32_t unicode) {
    const char32_t c = unicode != 0 ? unicode : static_cast<char32_t>(key_code);
    if (c < 32 || c == 127) return std::nullopt;
    // Without a character in the event the key code stands in for it, but only below 256. A real
    // character above that, such as a Greek letter, passes.
    if (unicode == 0 && c >= 256) return std::nullopt;
    return c;
}

// There is one more answer than commas: "a,,b" gives a, an empty answer and b, and an empty line
// gives a single empty answer.
std::vector<std::u32string> split_input_answers(std::u32string_view line) {
    std::vector<std::u32string> answers;
    size_t start = 0;
    while (true) {
        const size_t comma = line.find(U',', start);
        answers.push_back(strip(line.substr(start, comma == std::u32string_view::npos
                                                       ? std::u32string_view::npos
                                                       : comma - start)));
        if (comma == std::u32string_view::npos) break;
        start = comma + 1;
    }
    return answers;
}

namespace {

bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Digits with single underscores between them, from `i`; returns how many digits were read
// and leaves `i` after them (0 digits: `i` unchanged). An underscore that does not stand
// between two digits is left unread, so the whole text does not read.
void read_digits(std::u32string_view s, size_t& i, size_t& count) {
    count = 0;
    while (i < s.size()) {
        if (is_ascii_digit(s[i])) {
            ++count;
            ++i;
        } else if (s[i] == U'_' && count > 0 && i + 1 < s.size() && is_ascii_digit(s[i + 1])) {
            // The underscore is skipped without counting; the test above has made sure that a
            // digit follows.
            ++i;
        } else {
            break;
        }
    }
}

}  // namespace

// The text must come trimmed, as blanks are not skipped. "1_000.5e-3" reads through to its end and
// passes, as do "5." and ".5"; "." has no digits, "1e" lacks its exponent, and "1__0" stops at the
// first underscore.
bool reads_as_float(std::u32string_view text) {
    std::u32string_view s = text;
    size_t i = 0;
    if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) ++i;
    // The whole rest after the sign is compared, so "-inf" reads and "info" does not.
    const std::u32string word = to_lower(s.substr(i));
    if (word == U"inf" || word == U"infinity" || word == U"nan") return true;
    size_t whole = 0, fraction = 0;
    read_digits(s, i, whole);
    if (i < s.size() && s[i] == U'.') {
        ++i;
        read_digits(s, i, fraction);
    }
    if (whole == 0 && fraction == 0) return false;
    if (i < s.size() && (s[i] == U'e' || s[i] == U'E')) {
        ++i;
        if (i < s.size() && (s[i] == U'+' || s[i] == U'-')) ++i;
        size_t exponent = 0;
        read_digits(s, i, exponent);
        if (exponent == 0) return false;
    }
    // Anything left unread, such as a stray letter or underscore, makes the text no number.
    return i == s.size();
}

}  // namespace vornix
