// The window's side of the program editor: its key, character and key-up handlers read the
// wx events into the window-free rules of input/ (editor_key, editor_typed, the chord keys)
// and carry the answers out as cue sounds, speech and changes of the editor; the caret
// announcements and the editor's cue operations.
//
// Everything here runs on the GUI thread.
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <chrono>

#include "app/language_files.h"
#include "app/my_frame.h"
#include "audio/speech_worker.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "dialogs/display_rows.h"
#include "input/editor_keys.h"
#include "input/editor_text.h"
#include "input/key_codes.h"
#include "input/keyboard_modes.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

static_assert(key::page_up == WXK_PAGEUP && key::page_down == WXK_PAGEDOWN);

// Speech that depends on where the caret lands waits until the control has moved it; a
// removed character is spoken once the control has removed it.
constexpr auto kCaretSpeechDelay = 10ms;
constexpr auto kRemovedCharDelay = 30ms;

const ToneParams kSelectionTone{{200}, 50, 5};

std::u32string editor_text(const wxTextCtrl* editor) {
    return utf8_to_u32(editor->GetValue().utf8_string());
}

bool is_modifier_key(int key_code) {
    return key_code == WXK_SHIFT || key_code == WXK_ALT || key_code == WXK_CONTROL ||
           key_code == WXK_WINDOWS_LEFT || key_code == WXK_WINDOWS_RIGHT ||
           key_code == WXK_WINDOWS_MENU;
}

bool is_caret_moving_key(int key_code) {
    switch (key_code) {
        case WXK_LEFT: case WXK_RIGHT: case WXK_UP: case WXK_DOWN: case WXK_HOME: case WXK_END:
        case WXK_PAGEUP: case WXK_PAGEDOWN: return true;
        default: return false;
    }
}

// Whether the GUI thread has events waiting: key events still queued behind the one in hand.
bool events_waiting() {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop && loop->Pending();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Cue operations

void MyFrame::cantDeleteSound() {
    // Three tones of 100 ms back to back, not one long one.
    for (int i = 0; i < 3; ++i) _put_sound(SoundRequest::sound({{300}, 100, 3}));
}

void MyFrame::newLineSound() { _put_sound(SoundRequest::sound({{123, 155, 185}, 150, 2})); }

void MyFrame::textLeftRightEdgeSound() {
    _put_sound(SoundRequest::interface_click(2));
    _put_sound(SoundRequest::interface_click(2));
}

void MyFrame::textUpDownEdgeSound() { _put_sound(SoundRequest::interface_click(1)); }

void MyFrame::_play_selection_tone() { _put_sound(SoundRequest::sound(kSelectionTone)); }

// ---------------------------------------------------------------------------------------
// Caret announcements

void MyFrame::_announce_editor_char_at_cursor() {
    if (!editor) return;
    const long pos = editor->GetInsertionPoint();
    const CaretCharacter at = caret_character(editor_text(editor), pos);
    switch (at.kind) {
        case CaretCharacter::Kind::edge: textLeftRightEdgeSound(); return;
        case CaretCharacter::Kind::line_break: newLineSound(); return;
        case CaretCharacter::Kind::character: break;
    }
    const std::string spoken = spoken_char(pronunciation_map, at.character);
    if (at.last_of_line) {
        _speak_char_with_click(spoken, pos);
        return;
    }
    if (_last_char_interrupted) _last_char_interrupted->store(true);
    speak(spoken);
}

void MyFrame::_speak_char_with_click(const std::string& char_to_speak, long current_pos) {
    // One flag per announcement: the speech worker marks it when it serves a later purging
    // request, a later plain character announcement marks it here; an older announcement's
    // callback keeps reading its own.
    auto interrupted = std::make_shared<std::atomic<bool>>(false);
    _last_char_interrupted = interrupted;
    if (SpeechWorker* worker = services_->speech_worker()) worker->set_last_char_interrupted(interrupted);
    std::weak_ptr<MyFrame*> token = alive_;
    services_->tts_queue().put(SpeechRequest::speak_purge_with_handle(
        char_to_speak, [](unsigned long) {},
        [token, interrupted, current_pos] {
            auto self = token.lock();
            if (!self) return;
            MyFrame& frame = **self;
            if (frame.editor && frame.editor->GetInsertionPoint() == current_pos && !interrupted->load())
                frame._put_sound(SoundRequest::interface_click(2));
        }));
}

void MyFrame::_announce_editor_word_at_cursor() {
    if (!editor) return;
    const std::u32string word = word_at(editor_text(editor), editor->GetInsertionPoint());
    speak(word.empty() ? _("space") : u32_to_utf8(word));
}

void MyFrame::_announce_editor_current_line() {
    if (!editor) return;
    const long pos = editor->GetInsertionPoint();
    const std::optional<DisplayRow> row = display_row_at(editor, pos);
    const std::u32string line = row ? row->text : logical_line_at(editor_text(editor), pos);
    // A row of blanks says "Blank" too: passed to the voice it would be silence.
    speak(strip(line).empty() ? _("Blank") : u32_to_utf8(line));
}

void MyFrame::_after_caret_moves(std::function<void(MyFrame&)> announce) {
    // A held key can press faster than a long text lets the window follow: the presses
    // queue up and each would start a reading of a position already left. Only the newest
    // press is read.
    // Ctrl pressed meanwhile ends the reading even before its own key event comes.
    std::weak_ptr<MyFrame*> token = alive_;
    post_to_gui_later(kCaretSpeechDelay, [token, press = _editor_key_presses,
                                          ctrl_held = wxGetKeyState(WXK_CONTROL),
                                          announce = std::move(announce)] {
        auto self = token.lock();
        if (!self || (*self)->_editor_key_presses != press) return;
        if (!ctrl_held && wxGetKeyState(WXK_CONTROL)) return;
        announce(**self);
    });
}

bool MyFrame::_editor_key_queued_before_ctrl(const wxKeyEvent& event) {
    const int key_code = event.GetKeyCode();
    if (key_code == WXK_CONTROL) {
        // A caret key still held when Ctrl goes down goes on repeating, now with Ctrl: its
        // repeats are the held key, which Ctrl has stopped, until it is let go.
        _editor_stopped_key = _editor_held_key;
        _editor_keys_before_ctrl = false;
        return false;
    }
    if (is_modifier_key(key_code)) return false;
    if (key_code == _editor_stopped_key) return true;
    _editor_stopped_key = 0;
    _editor_held_key = is_caret_moving_key(key_code) ? key_code : 0;
    if (event.ControlDown()) {
        _editor_keys_before_ctrl = false;
        return false;
    }
    if (!is_caret_moving_key(key_code)) return false;
    // A caret key without Ctrl while Ctrl is held was pressed before Ctrl: the Ctrl key's
    // own event is still queued behind it, and so may be more such keys even once Ctrl has
    // been let go. With nothing left queued, Ctrl's event went elsewhere.
    if (_editor_keys_before_ctrl && !events_waiting()) _editor_keys_before_ctrl = false;
    if (!_editor_keys_before_ctrl) _editor_keys_before_ctrl = wxGetKeyState(WXK_CONTROL);
    return _editor_keys_before_ctrl;
}

// ---------------------------------------------------------------------------------------
// The editor's handlers

EditorView MyFrame::_editor_view() const {
    EditorView view;
    view.text = editor_text(editor);
    view.insertion_point = editor->GetInsertionPoint();
    editor->GetSelection(&view.selection_from, &view.selection_to);
    if (const std::optional<DisplayRow> row = display_row_at(editor, view.insertion_point)) {
        view.row = row->row;
        view.rows = row->rows;
    } else {
        view.rows = std::max(1, editor->GetNumberOfLines());
    }
    return view;
}

void MyFrame::on_editor_key_down(wxKeyEvent& event) {
    services_->tts_queue().put(SpeechRequest::interrupt());
    // Every key but Shift and Alt ends the caret readings of the keys before it; Ctrl alone
    // is the user's way to stop them.
    if (!is_modifier_key(event.GetKeyCode()) || event.GetKeyCode() == WXK_CONTROL)
        ++_editor_key_presses;
    if (_editor_key_queued_before_ctrl(event)) return;
    // A command's shortcut (F1, F12, Ctrl+F, ...) wins over the control's own bindings.
    if (_run_shortcut(event)) return;
    int key_code = event.GetKeyCode();
    if (key_code >= 'a' && key_code <= 'z') key_code -= 'a' - 'A';
    const EditorView view = _editor_view();
    // The text view removes a selection that a typed character replaces before the
    // character event comes: whether there was one is noted here.
    _editor_selection_at_key_down = view.has_selection();
    EditorKeyState state;
    state.at_left_boundary = editor_at_left_boundary;
    state.braille_active = _is_braille_currently_active();
    state.braille_key = braille_handler && braille_handler->is_chord_key(key_code);
    const EditorKeyAction action =
        editor_key(key_code, event.ControlDown(), event.ShiftDown(), view, state);

    switch (action.command) {
        case EditorCommand::select_all: on_select_all(); return;
        case EditorCommand::copy: on_copy(); return;
        case EditorCommand::cut: on_cut(); return;
        case EditorCommand::paste: on_paste(); return;
        case EditorCommand::echo_cycle: toggle_key_echo(); return;
        case EditorCommand::toggle_keyboard: toggle_braille_keyboard(); return;
        case EditorCommand::braille_key: braille_keys.key_down(key_code); return;
        case EditorCommand::selection_change:
        case EditorCommand::none: break;
    }
    if (action.reset_braille) _reset_braille_prefix();
    for (EditorCue cue : action.cues) {
        switch (cue) {
            case EditorCue::key_click: _put_sound(SoundRequest::interface_click(2)); break;
            case EditorCue::selection_tone: _play_selection_tone(); break;
            case EditorCue::line_break_tone: newLineSound(); break;
            case EditorCue::cant_delete: cantDeleteSound(); break;
            case EditorCue::horizontal_edge: textLeftRightEdgeSound(); break;
            case EditorCue::vertical_edge: textUpDownEdgeSound(); break;
        }
    }
    if (action.forget_selection) selection_speech.forget();
    if (action.left_boundary) editor_at_left_boundary = *action.left_boundary;
    if (action.removed_selection)
        speak(long_text_message(*action.removed_selection, N_("Deleted %s"),
                                N_("Deleted %s characters.")));
    if (action.removed_character) {
        std::weak_ptr<MyFrame*> token = alive_;
        post_to_gui_later(kRemovedCharDelay,
                          [token, spoken = spoken_char(pronunciation_map, *action.removed_character)] {
                              if (auto self = token.lock()) (*self)->speak(spoken);
                          });
    }
    switch (action.announce) {
        case EditorAnnounce::none: break;
        case EditorAnnounce::character:
            _after_caret_moves([](MyFrame& f) { f._announce_editor_char_at_cursor(); });
            break;
        case EditorAnnounce::word:
            _after_caret_moves([](MyFrame& f) { f._announce_editor_word_at_cursor(); });
            break;
        case EditorAnnounce::line:
            _after_caret_moves([](MyFrame& f) { f._announce_editor_current_line(); });
            break;
        case EditorAnnounce::end_of_line:
            // check_and_announce: the end of the text clicks, a line end plays its tone.
            _after_caret_moves([](MyFrame& f) {
                const CaretCharacter at =
                    caret_character(editor_text(f.editor), f.editor->GetInsertionPoint());
                if (at.kind == CaretCharacter::Kind::edge)
                    f.textLeftRightEdgeSound();
                else if (at.kind == CaretCharacter::Kind::line_break)
                    f.newLineSound();
                else
                    f._announce_editor_char_at_cursor();
            });
            break;
    }
    if (action.command == EditorCommand::selection_change)
        post_to_frame([](MyFrame& f) { f._handle_editor_selection_change(); });
    if (action.pass_on) event.Skip();
}

void MyFrame::on_editor_char(wxKeyEvent& event) {
    event.Skip();
    // Alt with a letter opens a menu; it types nothing and is not echoed.
    if (event.AltDown() && !event.ControlDown()) return;
    long from = 0, to = 0;
    editor->GetSelection(&from, &to);
    const bool had_selection = _editor_selection_at_key_down || from != to;
    _editor_selection_at_key_down = false;
    const std::optional<EditorTyped> typed =
        editor_typed(event.GetKeyCode(), static_cast<char32_t>(event.GetUnicodeKey()),
                     had_selection, _is_braille_currently_active());
    if (!typed) return;
    if (!typed->replaces_selection) {
        _process_char_echo(typed->character);
        return;
    }
    selection_speech.forget();
    if (key_echo.mode() == KeyEchoMode::voice) {
        // The tone, then the character: the sound worker speaks once the tone has ended.
        _put_sound(SoundRequest::sound_then_tts(kSelectionTone,
                                                spoken_char(pronunciation_map, typed->character)));
        key_echo.typed_in_field(typed->character);  // the word echo's buffer only
        return;
    }
    _play_selection_tone();
    _process_char_echo(typed->character);
}

void MyFrame::on_editor_key_up(wxKeyEvent& event) {
    event.Skip();
    const int key_code = event.GetKeyCode();
    if (key_code == _editor_held_key) _editor_held_key = 0;
    if (key_code == _editor_stopped_key) _editor_stopped_key = 0;
    if (!_is_braille_currently_active() || !braille_handler ||
        !braille_handler->is_chord_key(key_code))
        return;
    const std::optional<std::set<int>> chord =
        braille_keys.key_up_in_editor(key_code, key_code == WXK_SPACE);
    if (!chord) return;
    const std::optional<std::u32string> typed = braille_handler->process_chord(*chord);
    if (!typed || typed->empty()) return;
    long from = 0, to = 0;
    editor->GetSelection(&from, &to);
    if (from != to) {
        // The chord types at the caret; the selected text stays, no longer selected.
        _play_selection_tone();
        selection_speech.forget();
    }
    const long at = editor->GetInsertionPoint();
    const std::u32string text = editor_text(editor);
    const size_t split = std::min(static_cast<size_t>(std::max(at, 0L)), text.size());
    editor->SetValue(wxString::FromUTF8(u32_to_utf8(text.substr(0, split) + *typed + text.substr(split))));
    editor->SetInsertionPoint(at + static_cast<long>(typed->size()));
    for (char32_t c : *typed) _process_char_echo(c);
}

void MyFrame::_handle_editor_selection_change() {
    if (!editor) return;
    long from = 0, to = 0;
    editor->GetSelection(&from, &to);
    speak(selection_speech.change(editor_text(editor), from, to, [this](char32_t c) {
        return spoken_char(pronunciation_map, c);
    }));
}

}  // namespace vornix
