#include "app/editor_commands.h"

#include <algorithm>
#include <chrono>

#include "app/braille_keyboard.h"
#include "audio/speech_worker.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/text.h"
#include "input/key_codes.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

// Speech that depends on where the caret lands waits until the control has moved it; a
// removed character is spoken once the control has removed it.
constexpr auto kCaretSpeechDelay = 10ms;
constexpr auto kRemovedCharDelay = 30ms;

const ToneParams kSelectionTone{{200}, 50, 5};

bool is_modifier_key(int key_code) {
    return key_code == key::shift || key_code == key::alt || key_code == key::control ||
           key_code == key::windows_left || key_code == key::windows_right ||
           key_code == key::windows_menu;
}

bool is_caret_moving_key(int key_code) {
    switch (key_code) {
        case key::left: case key::right: case key::up: case key::down: case key::home: case key::end:
        case key::page_up: case key::page_down: return true;
        default: return false;
    }
}

}  // namespace

EditorCommands::EditorCommands(FeatureServices services, EditorControl& editor,
                               BrailleKeyboard& braille, const PronunciationMap& pronunciation)
    : services_(std::move(services)),
      editor_(editor),
      braille_(braille),
      pronunciation_(pronunciation),
      alive_(std::make_shared<EditorCommands*>(this)) {}

EditorCommands::~EditorCommands() = default;

// ---------------------------------------------------------------------------------------
// The Editor menu

bool EditorCommands::copy_selection(const char* failure_id) {
    if (!editor_.exists()) return false;
    long from = 0, to = 0;
    editor_.selection(from, to);
    if (from == to) return false;
    if (!editor_.put_on_clipboard(editor_.selected_text())) {
        speak(_(failure_id));
        return false;
    }
    return true;
}

void EditorCommands::cut() {
    const std::u32string text = editor_.exists() ? editor_.selected_text() : std::u32string();
    if (!copy_selection(N_("The clipboard cannot be opened. Nothing was cut."))) return;
    long from = 0, to = 0;
    editor_.selection(from, to);
    editor_.remove(from, to);
    speak(long_text_message(text, N_("Cut, %s"), N_("Cut %s characters.")));
    block_start_.reset();
    block_end_.reset();
}

void EditorCommands::copy() {
    const std::u32string text = editor_.exists() ? editor_.selected_text() : std::u32string();
    if (!copy_selection(N_("The clipboard cannot be opened. Nothing was copied."))) return;
    speak(long_text_message(text, N_("Copied, %s"), N_("Copied, %s characters.")));
}

void EditorCommands::paste() {
    if (!editor_.exists()) return;
    const std::optional<std::u32string> text = editor_.clipboard_text();
    if (!text) return;
    editor_.write_text(*text);
    speak(long_text_message(*text, N_("Pasted, %s"), N_("Pasted, %s characters.")));
}

void EditorCommands::select_all() {
    if (!editor_.exists()) return;
    editor_.select_all();
    speak(long_text_message(editor_.selected_text(), N_("Selected %s"), N_("Selected %s characters.")));
}

void EditorCommands::block_start() {
    if (!editor_.exists()) return;
    block_start_ = editor_.insertion_point();
    block_end_.reset();
    speak(_("Block start."));
}

void EditorCommands::block_end() {
    if (!editor_.exists()) return;
    if (!block_start_) {
        speak(_("Please set the block start using F12 first."));
        return;
    }
    block_end_ = editor_.insertion_point();
    const long start = std::min(*block_start_, *block_end_);
    const long end = std::max(*block_start_, *block_end_);
    editor_.set_selection(start, end);
    speak(format_message(_("Block end, %s characters selected."), {std::to_string(end - start)}));
}

void EditorCommands::read_selection() {
    if (!editor_.exists()) return;
    const std::u32string text = editor_.selected_text();
    speak(text.empty() ? _("No text selected.") : u32_to_utf8(text));
}

void EditorCommands::find_text() {
    if (!editor_.exists()) return;
    const std::optional<std::string> text = editor_.ask_search_text(search_text_);
    if (!text) {
        if (services_.speak_with_done) {
            std::weak_ptr<EditorCommands*> token = alive_;
            services_.speak_with_done(_("Cancelled"), [token] {
                if (auto self = token.lock()) (*self)->announce_current_line();
            });
        }
        return;
    }
    if (text->empty()) return;
    search_text_ = *text;
    do_find(true, true);
}

void EditorCommands::find_next() {
    if (!search_text_.empty()) do_find(true, false);
}

void EditorCommands::find_previous() {
    if (!search_text_.empty()) do_find(false, false);
}

void EditorCommands::do_find(bool forward, bool from_current) {
    if (!editor_.exists()) return;
    const std::optional<long> hit = vornix::find_text(editor_.text(), utf8_to_u32(search_text_),
                                                      editor_.insertion_point(), forward, from_current);
    if (!hit) {
        speak(format_message(_("text '%s' not found"), {search_text_}));
        return;
    }
    editor_.show_position(*hit);
    after_caret_moves([](EditorCommands& e) { e.announce_current_line(); });
}

// ---------------------------------------------------------------------------------------
// Cue operations

void EditorCommands::cant_delete_sound() {
    // Three tones of 100 ms back to back, not one long one.
    for (int i = 0; i < 3; ++i) services_.sound(SoundRequest::sound({{300}, 100, 3}));
}

void EditorCommands::new_line_sound() { services_.sound(SoundRequest::sound({{123, 155, 185}, 150, 2})); }

void EditorCommands::left_right_edge_sound() {
    services_.sound(SoundRequest::interface_click(2));
    services_.sound(SoundRequest::interface_click(2));
}

void EditorCommands::up_down_edge_sound() { services_.sound(SoundRequest::interface_click(1)); }

void EditorCommands::selection_tone() { services_.sound(SoundRequest::sound(kSelectionTone)); }

// ---------------------------------------------------------------------------------------
// Caret announcements

void EditorCommands::announce_char_at_caret() {
    if (!editor_.exists()) return;
    const long pos = editor_.insertion_point();
    const CaretCharacter at = caret_character(editor_.text(), pos);
    switch (at.kind) {
        case CaretCharacter::Kind::edge: left_right_edge_sound(); return;
        case CaretCharacter::Kind::line_break: new_line_sound(); return;
        case CaretCharacter::Kind::character: break;
    }
    const std::string spoken = spoken_char(pronunciation_, at.character);
    if (at.last_of_line) {
        speak_char_with_click(spoken, pos);
        return;
    }
    if (last_char_interrupted_) last_char_interrupted_->store(true);
    speak(spoken);
}

void EditorCommands::speak_char_with_click(const std::string& spoken, long position) {
    // One flag per announcement: a later plain character announcement marks it here, and
    // the speech worker marks it when it serves a purging request after it. The worker is
    // given the flag once it has started this announcement, not before: a request asked for
    // earlier but still queued would otherwise mark the announcement it came before. An
    // older announcement's callback keeps reading its own.
    auto interrupted = std::make_shared<std::atomic<bool>>(false);
    last_char_interrupted_ = interrupted;
    if (!services_.tts_queue) return;
    std::weak_ptr<EditorCommands*> token = alive_;
    services_.tts_queue->put(SpeechRequest::speak_purge_with_handle(
        spoken,
        [token, interrupted](unsigned long) {
            auto self = token.lock();
            if (!self) return;
            const auto& services = (*self)->services_;
            if (SpeechWorker* worker = services.speech_worker ? services.speech_worker() : nullptr)
                worker->set_last_char_interrupted(interrupted);
        },
        [token, interrupted, position] {
            auto self = token.lock();
            if (!self) return;
            EditorCommands& commands = **self;
            if (commands.editor_.exists() && commands.editor_.insertion_point() == position &&
                !interrupted->load())
                commands.services_.sound(SoundRequest::interface_click(2));
        }));
}

void EditorCommands::announce_word_at_caret() {
    if (!editor_.exists()) return;
    const std::u32string word = word_at(editor_.text(), editor_.insertion_point());
    speak(word.empty() ? _("space") : u32_to_utf8(word));
}

void EditorCommands::announce_current_line() {
    if (!editor_.exists()) return;
    const long pos = editor_.insertion_point();
    const std::optional<std::u32string> row = editor_.row_text_at(pos);
    const std::u32string line = row ? *row : logical_line_at(editor_.text(), pos);
    // A row of blanks says "Blank" too: passed to the voice it would be silence.
    speak(strip(line).empty() ? _("Blank") : u32_to_utf8(line));
}

void EditorCommands::after_caret_moves(std::function<void(EditorCommands&)> announce) {
    // A held key can press faster than a long text lets the window follow: the presses
    // queue up and each would start a reading of a position already left. Only the newest
    // press is read.
    // Ctrl pressed meanwhile ends the reading even before its own key event comes.
    std::weak_ptr<EditorCommands*> token = alive_;
    post_to_gui_later(kCaretSpeechDelay, [token, press = key_presses_, ctrl_held = editor_.ctrl_down(),
                                          announce = std::move(announce)] {
        auto self = token.lock();
        if (!self || (*self)->key_presses_ != press) return;
        if (!ctrl_held && (*self)->editor_.ctrl_down()) return;
        announce(**self);
    });
}

bool EditorCommands::key_queued_before_ctrl(const KeyPress& key) {
    const int key_code = key.code;
    if (key_code == key::control) {
        // A caret key still held when Ctrl goes down goes on repeating, now with Ctrl: its
        // repeats are the held key, which Ctrl has stopped, until it is let go.
        stopped_key_ = held_key_;
        keys_before_ctrl_ = false;
        return false;
    }
    if (is_modifier_key(key_code)) return false;
    if (key_code == stopped_key_) return true;
    stopped_key_ = 0;
    held_key_ = is_caret_moving_key(key_code) ? key_code : 0;
    if (key.ctrl) {
        keys_before_ctrl_ = false;
        return false;
    }
    if (!is_caret_moving_key(key_code)) return false;
    // A caret key without Ctrl while Ctrl is held was pressed before Ctrl: the Ctrl key's
    // own event is still queued behind it, and so may be more such keys even once Ctrl has
    // been let go. With nothing left queued, Ctrl's event went elsewhere.
    if (keys_before_ctrl_ && !editor_.events_waiting()) keys_before_ctrl_ = false;
    if (!keys_before_ctrl_) keys_before_ctrl_ = editor_.ctrl_down();
    return keys_before_ctrl_;
}

// ---------------------------------------------------------------------------------------
// The editor's keys

bool EditorCommands::key_down(const KeyPress& key) {
    if (services_.tts_queue) services_.tts_queue->put(SpeechRequest::interrupt());
    // Every key but Shift and Alt ends the caret readings of the keys before it; Ctrl alone
    // is the user's way to stop them.
    if (!is_modifier_key(key.code) || key.code == key::control) ++key_presses_;
    if (key_queued_before_ctrl(key)) return false;
    // A command's shortcut (F1, F12, Ctrl+F, ...) wins over the control's own bindings.
    if (editor_.run_shortcut(key)) return false;
    int key_code = key.code;
    if (key_code >= 'a' && key_code <= 'z') key_code -= 'a' - 'A';
    const EditorView view = editor_.state();
    // The text view removes a selection that a typed character replaces before the
    // character event comes: whether there was one is noted here.
    selection_at_key_down_ = view.has_selection();
    EditorKeyState state;
    state.at_left_boundary = at_left_boundary_;
    state.braille_active = braille_.active();
    state.braille_key = braille_.is_table_key(key_code);
    const EditorKeyAction action = editor_key(key_code, key.ctrl, key.shift, view, state);

    switch (action.command) {
        case EditorCommand::select_all: select_all(); return false;
        case EditorCommand::copy: copy(); return false;
        case EditorCommand::cut: cut(); return false;
        case EditorCommand::paste: paste(); return false;
        case EditorCommand::echo_cycle: editor_.toggle_key_echo(); return false;
        case EditorCommand::toggle_keyboard: braille_.toggle(); return false;
        case EditorCommand::braille_key: braille_.key_down(key_code); return false;
        case EditorCommand::selection_change:
        case EditorCommand::none: break;
    }
    if (action.reset_braille) braille_.reset_prefix();
    for (EditorCue cue : action.cues) {
        switch (cue) {
            case EditorCue::key_click: services_.sound(SoundRequest::interface_click(2)); break;
            case EditorCue::selection_tone: selection_tone(); break;
            case EditorCue::line_break_tone: new_line_sound(); break;
            case EditorCue::cant_delete: cant_delete_sound(); break;
            case EditorCue::horizontal_edge: left_right_edge_sound(); break;
            case EditorCue::vertical_edge: up_down_edge_sound(); break;
        }
    }
    if (action.forget_selection) selection_speech_.forget();
    if (action.left_boundary) at_left_boundary_ = *action.left_boundary;
    if (action.removed_selection)
        speak(long_text_message(*action.removed_selection, N_("Deleted %s"),
                                N_("Deleted %s characters.")));
    if (action.removed_character) {
        std::weak_ptr<EditorCommands*> token = alive_;
        post_to_gui_later(kRemovedCharDelay,
                          [token, spoken = spoken_char(pronunciation_, *action.removed_character)] {
                              if (auto self = token.lock()) (*self)->speak(spoken);
                          });
    }
    switch (action.announce) {
        case EditorAnnounce::none: break;
        case EditorAnnounce::character:
            after_caret_moves([](EditorCommands& e) { e.announce_char_at_caret(); });
            break;
        case EditorAnnounce::word:
            after_caret_moves([](EditorCommands& e) { e.announce_word_at_caret(); });
            break;
        case EditorAnnounce::line:
            after_caret_moves([](EditorCommands& e) { e.announce_current_line(); });
            break;
        case EditorAnnounce::end_of_line:
            // check_and_announce: the end of the text clicks, a line end plays its tone.
            after_caret_moves([](EditorCommands& e) {
                const CaretCharacter at = caret_character(e.editor_.text(), e.editor_.insertion_point());
                if (at.kind == CaretCharacter::Kind::edge)
                    e.left_right_edge_sound();
                else if (at.kind == CaretCharacter::Kind::line_break)
                    e.new_line_sound();
                else
                    e.announce_char_at_caret();
            });
            break;
    }
    if (action.command == EditorCommand::selection_change) {
        std::weak_ptr<EditorCommands*> token = alive_;
        post_to_gui([token] {
            if (auto self = token.lock()) (*self)->selection_changed();
        });
    }
    return action.pass_on;
}

void EditorCommands::char_typed(const KeyPress& key) {
    // Alt with a letter opens a menu; it types nothing and is not echoed.
    if (key.alt && !key.ctrl) return;
    long from = 0, to = 0;
    editor_.selection(from, to);
    const bool had_selection = selection_at_key_down_ || from != to;
    selection_at_key_down_ = false;
    const std::optional<EditorTyped> typed =
        editor_typed(key.code, key.unicode, had_selection, braille_.active());
    if (!typed) return;
    if (!typed->replaces_selection) {
        editor_.echo(typed->character);
        return;
    }
    selection_speech_.forget();
    if (editor_.voice_echo()) {
        // The tone, then the character: the sound worker speaks once the tone has ended.
        services_.sound(SoundRequest::sound_then_tts(kSelectionTone,
                                                     spoken_char(pronunciation_, typed->character)));
        editor_.note_typed(typed->character);  // the word echo's buffer only
        return;
    }
    selection_tone();
    editor_.echo(typed->character);
}

void EditorCommands::key_up(const KeyPress& key) {
    const int key_code = key.code;
    if (key_code == held_key_) held_key_ = 0;
    if (key_code == stopped_key_) stopped_key_ = 0;
    if (!braille_.is_chord_key(key_code)) return;
    const std::optional<std::u32string> typed =
        braille_.key_up_in_editor(key_code, key_code == key::space);
    if (!typed) return;
    long from = 0, to = 0;
    editor_.selection(from, to);
    if (from != to) {
        // The chord types at the caret; the selected text stays, no longer selected.
        selection_tone();
        selection_speech_.forget();
    }
    const long at = editor_.insertion_point();
    const std::u32string text = editor_.text();
    const size_t split = std::min(static_cast<size_t>(std::max(at, 0L)), text.size());
    editor_.set_text(text.substr(0, split) + *typed + text.substr(split));
    editor_.set_insertion_point(at + static_cast<long>(typed->size()));
    for (char32_t c : *typed) editor_.echo(c);
}

void EditorCommands::selection_changed() {
    if (!editor_.exists()) return;
    long from = 0, to = 0;
    editor_.selection(from, to);
    speak(selection_speech_.change(editor_.text(), from, to, [this](char32_t c) {
        return spoken_char(pronunciation_, c);
    }));
}

}  // namespace vornix
