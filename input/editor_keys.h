// What a key does in the program editor, without a window: the fixed order of tests of the
// editor's key-down handler (clipboard keys, selection with Shift, the echo and keyboard
// toggles, braille chord keys, Tab, then each navigation and editing key), which cue sounds
// it plays, what it speaks at once, what it announces once the control has moved the caret,
// and whether the control sees the key. The window carries the answer out.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vornix {

// The editor as a key finds it.
struct EditorView {
    std::u32string text;
    long insertion_point = 0;
    long selection_from = 0;
    long selection_to = 0;
    // The display row of the caret and the number of display rows; none when the control
    // cannot place the caret.
    std::optional<long> row;
    long rows = 1;
    bool has_selection() const { return selection_from != selection_to; }
};

enum class EditorCue {
    key_click,        // "CLICK" 2
    selection_tone,   // a selection is given up
    line_break_tone,  // the caret is on or passes a line break
    cant_delete,      // nothing to delete: three tones
    horizontal_edge,  // the left or right end of the text: two clicks
    vertical_edge,    // the first or last row: one click
};

// What is spoken 10 ms after the key, once the control has moved the caret.
enum class EditorAnnounce { none, character, word, line, end_of_line };

enum class EditorCommand {
    none,
    select_all, copy, cut, paste,
    selection_change,  // posted: the selection the control has made is spoken
    echo_cycle,        // Ctrl+E
    toggle_keyboard,   // Ctrl+B
    braille_key,       // a chord key goes down: held for the chord, nothing typed
};

struct EditorKeyAction {
    bool pass_on = false;  // the control acts on the key
    EditorCommand command = EditorCommand::none;
    bool reset_braille = false;            // the chord converter's lasting mode ends
    std::vector<EditorCue> cues;           // in this order
    bool forget_selection = false;         // the selection speech counts from none again
    std::optional<bool> left_boundary;     // the new state of the re-reading Right at 0
    EditorAnnounce announce = EditorAnnounce::none;
    std::optional<char32_t> removed_character;  // its spoken form 30 ms after the key
    std::optional<std::u32string> removed_selection;  // "Deleted ..." at once
    bool operator==(const EditorKeyAction&) const = default;
};

struct EditorKeyState {
    bool at_left_boundary = false;  // Left was refused at position 0
    bool braille_active = false;
    bool braille_key = false;       // the key is a chord key of the braille table
};

// `key_code` is a code of input/key_codes.h (page keys included) or a letter's upper-case
// character.
EditorKeyAction editor_key(int key_code, bool ctrl, bool shift, const EditorView& view,
                           const EditorKeyState& state);

// What a typed character does in the editor (its char event, which always goes on to the
// control): none when it is not echoed; else whether it replaces a selection.
struct EditorTyped {
    char32_t character = 0;
    bool replaces_selection = false;
    bool operator==(const EditorTyped&) const = default;
};
std::optional<EditorTyped> editor_typed(int key_code, char32_t unicode, bool has_selection,
                                        bool braille_active);

}  // namespace vornix
