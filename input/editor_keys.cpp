/*
 * Decides what a key press does in the editor without touching a control. editor_key reads the
 * text, caret, selection and keyboard state and returns an action: a command, cues, what was
 * removed, what to announce, and whether the key is passed on. Its tests run in a fixed order,
 * with Ctrl commands and selection handling ahead of braille keys, and those ahead of the switch
 * on single keys. editor_typed separately decides whether a key counts as a typed character.
 */
#include "input/editor_keys.h"

#include "input/key_codes.h"

namespace vornix {

namespace {

// Page Up and Page Down are left out, so Shift with them is not a selection change, and without
// Shift they do not set forget_selection.
bool is_caret_key(int key_code) {
    switch (key_code) {
        case key::left:
        case key::right:
        case key::up:
        case key::down:
        case key::home:
        case key::end: return true;
        default: return false;
    }
}

// True when the caret is below the first line. In "ab\ncd" the break is at index 2, so caret 2
// gives false and caret 3 gives true. With no break, find returns npos, which is never below
// `end`.
bool line_break_before(const EditorView& view) {
    const size_t end = std::min(static_cast<size_t>(std::max(view.insertion_point, 0L)), view.text.size());
    return view.text.find(U'\n') < end;
}

// The counterpart for the last line: in "ab\ncd" caret 2 gives true and caret 3 gives false. The
// clamp keeps a negative or overlong caret inside the text.
bool line_break_at_or_after(const EditorView& view) {
    const size_t from = std::min(static_cast<size_t>(std::max(view.insertion_point, 0L)), view.text.size());
    return view.text.find(U'\n', from) != std::u32string::npos;
}

// Back and Delete: what goes, and what is said of it.
void deletion(EditorKeyAction& a, const EditorView& view, std::optional<long> removed_at) {
    // A selection is tested before `removed_at`, so Back at the start of the text still deletes
    // selected text. The two ends may come in either order: 5 and 2 remove the three characters
    // from index 2. Both must lie within the text.
    if (view.has_selection()) {
        const long from = std::min(view.selection_from, view.selection_to);
        const long to = std::max(view.selection_from, view.selection_to);
        a.removed_selection = view.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        a.forget_selection = true;
        a.left_boundary = false;
        a.pass_on = true;
        return;
    }
    if (!removed_at) {
        a.cues.push_back(EditorCue::cant_delete);
        return;
    }
    // The index must be inside the text; for Back, which passes ip - 1, the caret may not exceed
    // the text length.
    const char32_t c = view.text[static_cast<size_t>(*removed_at)];
    if (c == U'\n')
        a.cues.push_back(EditorCue::line_break_tone);
    else
        a.removed_character = c;
    a.pass_on = true;
}

}  // namespace

EditorKeyAction editor_key(int key_code, bool ctrl, bool shift, const EditorView& view,
                           const EditorKeyState& state) {
    EditorKeyAction a;
    // Tested before the braille keys, so Ctrl with these letters stays a command even when the key
    // also belongs to a chord.
    if (ctrl && !shift) {
        switch (key_code) {
            case 'A': a.command = EditorCommand::select_all; return a;
            case 'C': a.command = EditorCommand::copy; return a;
            case 'X': a.command = EditorCommand::cut; return a;
            case 'V': a.command = EditorCommand::paste; return a;
            default: break;
        }
    }
    const bool caret_key = is_caret_key(key_code);
    // This does not end the handling: Left at position 0 with a selection gives the selection tone
    // here and then the edge cue in the switch.
    if (caret_key && !shift) {
        if (view.has_selection()) {
            a.cues.push_back(EditorCue::selection_tone);
            a.left_boundary = false;
        }
        a.forget_selection = true;
    }
    if (caret_key && shift) {
        // Returns before the switch, so extending a selection gives no edge cue and no
        // announcement of its own.
        a.left_boundary = false;
        a.pass_on = true;
        a.command = EditorCommand::selection_change;
        return a;
    }
    if (ctrl && key_code == 'E') {
        a.command = EditorCommand::echo_cycle;
        return a;
    }
    if (ctrl && key_code == 'B') {
        a.command = EditorCommand::toggle_keyboard;
        return a;
    }
    // Space goes on to its own case below, which passes it on.
    if (state.braille_active && state.braille_key && key_code != key::space) {
        a.command = EditorCommand::braille_key;
        return a;
    }
    if (key_code == key::tab) return a;

    const long ip = view.insertion_point;
    const long last = static_cast<long>(view.text.size());
    // A value set earlier in this call outranks the stored one, so a selection just dropped also
    // cancels the boundary.
    const bool at_boundary = a.left_boundary.value_or(state.at_left_boundary);
    const auto moved_announcement = [&] { return ctrl ? EditorAnnounce::word : EditorAnnounce::character; };
    switch (key_code) {
        case key::back:
            a.cues.push_back(EditorCue::key_click);
            a.reset_braille = state.braille_active;
            deletion(a, view, ip > 0 ? std::optional<long>(ip - 1) : std::nullopt);
            return a;
        case key::del:
            a.cues.push_back(EditorCue::key_click);
            a.reset_braille = state.braille_active;
            deletion(a, view, ip < last ? std::optional<long>(ip) : std::nullopt);
            return a;
        case key::left:
            a.reset_braille = state.braille_active;
            if (ip > 0) {
                a.left_boundary = false;
                a.pass_on = true;
                a.announce = moved_announcement();
            } else {
                a.cues.push_back(EditorCue::horizontal_edge);
                a.left_boundary = true;
            }
            return a;
        case key::right:
            a.reset_braille = state.braille_active;
            // Left at position 0 puts the user on the boundary before the first character. In
            // "ab", the next Right is not passed on: the caret stays at 0, the character there is
            // announced and the boundary is cleared. Only the Right after that moves the caret to
            // 1.
            if (at_boundary && ip == 0) {
                a.left_boundary = false;
                a.announce = EditorAnnounce::character;
            } else if (ip < last) {
                a.left_boundary = false;
                a.pass_on = true;
                a.announce = moved_announcement();
            } else {
                a.cues.push_back(EditorCue::horizontal_edge);
            }
            return a;
        case key::up:
        case key::page_up: {
            a.reset_braille = state.braille_active;
            // Without a known row, a line break before the caret stands for row 1; the exact
            // number does not matter, as only row 0 stops the move.
            const long row = view.row ? *view.row : (line_break_before(view) ? 1 : 0);
            if (row > 0) {
                a.pass_on = true;
                a.announce = EditorAnnounce::line;
            } else {
                a.cues.push_back(EditorCue::vertical_edge);
            }
            return a;
        }
        case key::down:
        case key::page_down: {
            a.reset_braille = state.braille_active;
            // The fallback is row 0 while a break lies ahead and the last row otherwise. For
            // "a\nb\nc" with 3 rows, caret 2 gives 0 and moves, while caret 4 gives 2 and meets
            // the edge.
            const long row = view.row ? *view.row : (line_break_at_or_after(view) ? 0 : view.rows - 1);
            if (row < view.rows - 1) {
                a.pass_on = true;
                a.announce = EditorAnnounce::line;
            } else {
                a.cues.push_back(EditorCue::vertical_edge);
            }
            return a;
        }
        case key::home:
            a.reset_braille = state.braille_active;
            a.pass_on = true;
            a.announce = ctrl ? EditorAnnounce::line : EditorAnnounce::character;
            return a;
        case key::end:
            a.reset_braille = state.braille_active;
            a.pass_on = true;
            a.announce = ctrl ? EditorAnnounce::line : EditorAnnounce::end_of_line;
            return a;
        case key::enter:
        case key::numpad_enter:
            a.reset_braille = state.braille_active;
            a.cues.push_back(EditorCue::line_break_tone);
            a.pass_on = true;
            return a;
        case key::space:
            // The Space key types its space through the control; it ends a braille lock as
            // the space chord does elsewhere.
            a.reset_braille = state.braille_active;
            a.pass_on = true;
            return a;
        default: a.pass_on = true; return a;
    }
}

// Gives the character together with whether a selection existed, or nothing for keys that move,
// delete or form braille chords. With braille active only Space can count, since the other keys
// are read as chords.
std::optional<EditorTyped> editor_typed(int key_code, char32_t unicode, bool has_selection,
                                        bool braille_active) {
    if (braille_active && key_code != key::space) return std::nullopt;
    switch (key_code) {
        case key::left: case key::right: case key::up: case key::down: case key::home:
        case key::end: case key::page_up: case key::page_down: case key::back: case key::del:
            return std::nullopt;
        default: break;
    }
    // Control characters such as Tab (9) and Enter (13) lie below the space at 32, which itself
    // passes.
    if (unicode < 32 || key_code == 127) return std::nullopt;
    return EditorTyped{unicode, has_selection};
}

}  // namespace vornix
