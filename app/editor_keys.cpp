// The window's side of the program editor: its key, character and key-up events handed to
// EditorCommands, which owns the editor's rules, and the editor control, the clipboard, the
// search dialog and the keyboard as EditorCommands sees them.
//
// Everything here runs on the GUI thread.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/my_frame.h"
#include "common/text.h"
#include "dialogs/display_rows.h"
#include "dialogs/search_text_dialog.h"
#include "input/key_codes.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The build stops here if a code in input/key_codes.h differs from the toolkit's for one of these
// keys, so a mismatch cannot show up only as a key that does nothing at run time.
static_assert(key::page_up == WXK_PAGEUP && key::page_down == WXK_PAGEDOWN);
static_assert(key::windows_left == WXK_WINDOWS_LEFT && key::windows_right == WXK_WINDOWS_RIGHT &&
              key::windows_menu == WXK_WINDOWS_MENU);

// Going through UTF-8 gives one element per code point. GTK's text control counts positions the
// same way, so a caret position can index this string directly. An accented letter or an emoji
// outside the basic plane therefore takes one place when stored as one code point.
std::u32string control_text(const wxTextCtrl* control) {
    return utf8_to_u32(control->GetValue().utf8_string());
}

}  // namespace

// Nested in MyFrame so that it can reach the window's private members. It keeps no editor pointer
// of its own but reads frame_.editor at every call. Apart from exists(), the methods that use that
// pointer do not test it, so callers must ask exists() first.
class MyFrame::EditorWindow : public EditorControl {
public:
    explicit EditorWindow(MyFrame& frame) : frame_(frame) {}

    bool exists() const override { return frame_.editor != nullptr; }
    EditorView state() const override { return frame_._editor_view(); }
    std::u32string text() const override { return control_text(frame_.editor); }
    long insertion_point() const override { return frame_.editor->GetInsertionPoint(); }
    void selection(long& from, long& to) const override { frame_.editor->GetSelection(&from, &to); }
    std::u32string selected_text() const override {
        return utf8_to_u32(frame_.editor->GetStringSelection().utf8_string());
    }
    void set_selection(long from, long to) override { frame_.editor->SetSelection(from, to); }
    void select_all() override { frame_.editor->SelectAll(); }
    void remove(long from, long to) override { frame_.editor->Remove(from, to); }
    void write_text(const std::u32string& text) override {
        frame_.editor->WriteText(wxString::FromUTF8(u32_to_utf8(text)));
    }
    // SetValue also sends the toolkit's text-changed event, which ChangeValue would not, so
    // handlers bound to that event run for this change too.
    void set_text(const std::u32string& text) override {
        frame_.editor->SetValue(wxString::FromUTF8(u32_to_utf8(text)));
    }
    void set_insertion_point(long position) override { frame_.editor->SetInsertionPoint(position); }
    void show_position(long position) override {
        frame_.editor->SetFocus();
        frame_.editor->SetInsertionPoint(position);
        frame_.editor->ShowPosition(position);
    }
    std::optional<std::u32string> row_text_at(long position) const override {
        if (const std::optional<DisplayRow> row = display_row_at(frame_.editor, position)) return row->text;
        return std::nullopt;
    }
    bool put_on_clipboard(const std::u32string& text) override {
        // The locker opens the clipboard and closes it again on every return path.
        wxClipboardLocker locker;
        if (!locker) return false;
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(u32_to_utf8(text))));
    }
    std::optional<std::u32string> clipboard_text() override {
        wxClipboardLocker locker;
        if (!locker) return std::nullopt;
        wxTextDataObject data;
        // A clipboard holding only an image, for example, gives none here, while text of zero
        // length gives an empty string.
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data))
            return std::nullopt;
        return utf8_to_u32(data.GetText().utf8_string());
    }
    std::optional<std::string> ask_search_text(const std::string& previous) override {
        SearchTextDialog dialog(&frame_, frame_.entry_field_host(), previous);
        // Cancelling gives none, but OK without a text gives an empty string, so the caller can
        // tell the two apart.
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        return dialog.get_text().value_or(std::string());
    }
    bool ctrl_down() const override { return wxGetKeyState(WXK_CONTROL); }
    bool events_waiting() const override {
        // There is no active loop while the application starts or ends; that counts as nothing
        // waiting.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        return loop && loop->Pending();
    }
    bool run_shortcut(const KeyPress& key) override { return frame_._run_shortcut(key); }
    void toggle_key_echo() override { frame_.toggle_key_echo(); }
    void echo(char32_t c) override { frame_._process_char_echo(c); }
    void note_typed(char32_t c) override { frame_.key_echo.typed_in_field(c); }
    bool voice_echo() const override { return frame_.key_echo.mode() == KeyEchoMode::voice; }

private:
    MyFrame& frame_;
};

// The object keeps a reference to this window and must not outlive it.
std::unique_ptr<EditorControl> MyFrame::_make_editor_control() {
    return std::make_unique<EditorWindow>(*this);
}

// Takes a snapshot for the key rules, so later edits do not show in it. The editor must exist,
// since the pointer is used unchecked.
EditorView MyFrame::_editor_view() const {
    EditorView view;
    view.text = control_text(editor);
    view.insertion_point = editor->GetInsertionPoint();
    editor->GetSelection(&view.selection_from, &view.selection_to);
    if (const std::optional<DisplayRow> row = display_row_at(editor, view.insertion_point)) {
        view.row = row->row;
        view.rows = row->rows;
    } else {
        // Without a placed row, view.row keeps its default and logical lines stand in for rows.
        // The count is at least 1, so an answer of 0 lines becomes 1.
        view.rows = std::max(1, editor->GetNumberOfLines());
    }
    return view;
}

void MyFrame::on_editor_key_down(wxKeyEvent& event) {
    // An event that is not skipped ends here: the control does not act on the key and no character
    // event follows it.
    if (editor_commands_->key_down(key_press_of(event))) event.Skip();
}

void MyFrame::on_editor_char(wxKeyEvent& event) {
    // Skip only marks the event, and the control inserts the character after this handler returns.
    // char_typed therefore still sees the text and selection as they were before the character.
    event.Skip();
    editor_commands_->char_typed(key_press_of(event));
}

void MyFrame::on_editor_key_up(wxKeyEvent& event) {
    event.Skip();
    editor_commands_->key_up(key_press_of(event));
}

}  // namespace vornix
