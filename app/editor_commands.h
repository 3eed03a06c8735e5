// The program editor's commands and keys, without a window: the Editor menu's commands (cut,
// copy and paste through the clipboard, select all, the two-key block selection, reading the
// selection, finding a text forwards and backwards), the key, character and key-up rules of
// input/ carried out as cues, speech and changes of the editor, the caret announcements and
// the speaking of what a selection gained or lost. The editor control itself, the clipboard
// and the search dialog are the window's, reached through the EditorControl.
//
// Threads: GUI thread only.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/feature_services.h"
#include "app/language_files.h"
#include "input/editor_keys.h"
#include "input/editor_text.h"

namespace vornix {

class BrailleKeyboard;

// The editor control, the clipboard and the keyboard as the editor's commands see them.
class EditorControl {
public:
    virtual ~EditorControl() = default;
    // Whether the editor exists (nothing is done without it).
    virtual bool exists() const = 0;
    // The text, caret, selection and display rows as the key rules see them.
    virtual EditorView state() const = 0;
    virtual std::u32string text() const = 0;
    virtual long insertion_point() const = 0;
    virtual void selection(long& from, long& to) const = 0;
    virtual std::u32string selected_text() const = 0;
    virtual void set_selection(long from, long to) = 0;
    virtual void select_all() = 0;
    virtual void remove(long from, long to) = 0;
    // The text typed at the caret, replacing a selection.
    virtual void write_text(const std::u32string& text) = 0;
    virtual void set_text(const std::u32string& text) = 0;
    virtual void set_insertion_point(long position) = 0;
    // The focus on the editor, the caret at `position`, scrolled into view.
    virtual void show_position(long position) = 0;
    // The display row's text at `position`; none when the view cannot place it.
    virtual std::optional<std::u32string> row_text_at(long position) const = 0;
    // False when the clipboard could not be opened or took nothing.
    virtual bool put_on_clipboard(const std::u32string& text) = 0;
    // None when the clipboard cannot be opened or holds no text.
    virtual std::optional<std::u32string> clipboard_text() = 0;
    // The search dialog with `previous`: the text asked for, none when cancelled.
    virtual std::optional<std::string> ask_search_text(const std::string& previous) = 0;
    // Whether Ctrl is down now (read from the keyboard), and whether key events are still
    // queued behind the one in hand.
    virtual bool ctrl_down() const = 0;
    virtual bool events_waiting() const = 0;
    // A command's shortcut run; true when the key was one.
    virtual bool run_shortcut(const KeyPress& key) = 0;
    // The key echo: Ctrl+E, the echo of a typed character, and the echo's word buffer only
    // (a character spoken after the selection tone); whether it speaks characters.
    virtual void toggle_key_echo() = 0;
    virtual void echo(char32_t c) = 0;
    virtual void note_typed(char32_t c) = 0;
    virtual bool voice_echo() const = 0;
};

class EditorCommands {
public:
    EditorCommands(FeatureServices services, EditorControl& editor, BrailleKeyboard& braille,
                   const PronunciationMap& pronunciation);
    ~EditorCommands();
    EditorCommands(const EditorCommands&) = delete;
    EditorCommands& operator=(const EditorCommands&) = delete;

    // --- The Editor menu ---
    void cut();
    void copy();
    void paste();
    void select_all();
    void block_start();
    void block_end();
    void read_selection();
    void find_text();
    void find_next();
    void find_previous();
    // The text of the last search; Find next and Find previous look for it.
    const std::string& search_text() const { return search_text_; }
    void set_search_text(std::string text) { search_text_ = std::move(text); }

    // --- The editor's keys ---
    // True when the key goes on to the control.
    bool key_down(const KeyPress& key);
    void char_typed(const KeyPress& key);
    void key_up(const KeyPress& key);
    // Posted after Shift with a caret key: what the key added to or took from the selection.
    void selection_changed();

    // --- Caret announcements ---
    // The display row at the caret (the logical line when the view cannot place it),
    // "Blank" for an empty one.
    void announce_current_line();
    // What the caret stands on: the character (the edge click after the text, the line
    // break's tone on one; a line's last character clicks once it has been heard), the word.
    void announce_char_at_caret();
    void announce_word_at_caret();

private:
    void cant_delete_sound();
    void new_line_sound();
    void left_right_edge_sound();
    void up_down_edge_sound();
    void selection_tone();
    void speak_char_with_click(const std::string& spoken, long position);
    void after_caret_moves(std::function<void(EditorCommands&)> announce);
    bool key_queued_before_ctrl(const KeyPress& key);
    bool copy_selection(const char* failure_id);
    void do_find(bool forward, bool from_current);
    void speak(const std::optional<std::string>& text) const { services_.speak(text); }

    FeatureServices services_;
    EditorControl& editor_;
    BrailleKeyboard& braille_;
    const PronunciationMap& pronunciation_;

    bool at_left_boundary_ = false;
    // The two-key block selection's ends.
    std::optional<long> block_start_;
    std::optional<long> block_end_;
    // The selection last spoken.
    SelectionSpeech selection_speech_;
    // The interruption flag of the latest end-of-line character announcement; shared with
    // the speech worker, which marks it when it serves a purging request.
    std::shared_ptr<std::atomic<bool>> last_char_interrupted_;
    // Whether the editor had a selection when the key of the next character event went down.
    bool selection_at_key_down_ = false;
    // Counts the key presses: a caret reading posted for an older press does not start once
    // a newer one has come.
    unsigned long key_presses_ = 0;
    // Ctrl was found held while caret keys pressed before it were still queued: those keys
    // are dropped until Ctrl's own key event comes.
    bool keys_before_ctrl_ = false;
    // The caret key held down (0 when none), and the one that Ctrl stopped while it was
    // held: its repeats are dropped until it is let go.
    int held_key_ = 0;
    int stopped_key_ = 0;
    std::string search_text_;
    // Posted calls find nothing to reach once the owner has gone.
    std::shared_ptr<EditorCommands*> alive_;
};

}  // namespace vornix
