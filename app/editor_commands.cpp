// The Editor menu's commands on the program editor: cut, copy and paste through the system
// clipboard, select all, the two-key block selection, reading the selection, and finding a
// text forwards and backwards. Each says what it did; a clipboard that cannot be opened is
// said, and then nothing is cut.
//
// Everything here runs on the GUI thread.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>

#include <chrono>

#include "app/my_frame.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/text.h"
#include "dialogs/search_text_dialog.h"
#include "input/editor_text.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

using namespace std::chrono_literals;

std::u32string selected_text(const wxTextCtrl* editor) {
    return utf8_to_u32(editor->GetStringSelection().utf8_string());
}

// Puts `text` on the clipboard; false when the clipboard could not be opened or took nothing.
bool put_on_clipboard(const std::u32string& text) {
    wxClipboardLocker locker;
    if (!locker) return false;
    return wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(u32_to_utf8(text))));
}

}  // namespace

void MyFrame::_bind_editor_commands() {
    auto handler = [this](CommandId id, std::function<void()> body) {
        commands_->set_handler(id, std::move(body));
    };
    handler(CommandId::cut, [this] { on_cut(); });
    handler(CommandId::copy, [this] { on_copy(); });
    handler(CommandId::paste, [this] { on_paste(); });
    handler(CommandId::select_all, [this] { on_select_all(); });
    handler(CommandId::block_start, [this] { on_block_start(); });
    handler(CommandId::block_end, [this] { on_block_end(); });
    handler(CommandId::speak_selection, [this] { on_read_selection(); });
    handler(CommandId::find_text, [this] { on_find_text(); });
    handler(CommandId::find_next, [this] { on_find_next(); });
    handler(CommandId::find_previous, [this] { on_find_prev(); });
}

bool MyFrame::_copy_selection(const char* failure_id) {
    if (!editor) return false;
    long from = 0, to = 0;
    editor->GetSelection(&from, &to);
    if (from == to) return false;
    if (!put_on_clipboard(selected_text(editor))) {
        speak(_(failure_id));
        return false;
    }
    return true;
}

void MyFrame::on_cut() {
    const std::u32string text = editor ? selected_text(editor) : std::u32string();
    if (!_copy_selection(N_("The clipboard cannot be opened. Nothing was cut."))) return;
    long from = 0, to = 0;
    editor->GetSelection(&from, &to);
    editor->Remove(from, to);
    speak(long_text_message(text, N_("Cut, %s"), N_("Cut %s characters.")));
    selection_start.reset();
    selection_end.reset();
}

void MyFrame::on_copy() {
    const std::u32string text = editor ? selected_text(editor) : std::u32string();
    if (!_copy_selection(N_("The clipboard cannot be opened. Nothing was copied."))) return;
    speak(long_text_message(text, N_("Copied, %s"), N_("Copied, %s characters.")));
}

void MyFrame::on_paste() {
    if (!editor) return;
    std::u32string text;
    {
        wxClipboardLocker locker;
        if (!locker) return;
        wxTextDataObject data;
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || !wxTheClipboard->GetData(data)) return;
        text = utf8_to_u32(data.GetText().utf8_string());
    }
    editor->WriteText(wxString::FromUTF8(u32_to_utf8(text)));
    speak(long_text_message(text, N_("Pasted, %s"), N_("Pasted, %s characters.")));
}

void MyFrame::on_select_all() {
    if (!editor) return;
    editor->SelectAll();
    speak(long_text_message(selected_text(editor), N_("Selected %s"), N_("Selected %s characters.")));
}

void MyFrame::on_block_start() {
    if (!editor) return;
    selection_start = editor->GetInsertionPoint();
    selection_end.reset();
    speak(_("Block start."));
}

void MyFrame::on_block_end() {
    if (!editor) return;
    if (!selection_start) {
        speak(_("Please set the block start using F12 first."));
        return;
    }
    selection_end = editor->GetInsertionPoint();
    const long start = std::min(*selection_start, *selection_end);
    const long end = std::max(*selection_start, *selection_end);
    editor->SetSelection(start, end);
    speak(format_message(_("Block end, %s characters selected."), {std::to_string(end - start)}));
}

void MyFrame::on_read_selection() {
    if (!editor) return;
    const std::u32string text = selected_text(editor);
    speak(text.empty() ? _("No text selected.") : u32_to_utf8(text));
}

// ---------------------------------------------------------------------------------------
// Find

void MyFrame::on_find_text() {
    if (!editor) return;
    std::optional<std::string> text;
    {
        SearchTextDialog dialog(this, entry_field_host(), _search_text);
        if (dialog.ShowModal() != wxID_OK) {
            _speak_nonblocking_with_done(_("Cancelled"), [this] { _announce_editor_current_line(); });
            return;
        }
        text = dialog.get_text();
    }
    if (!text || text->empty()) return;
    _search_text = *text;
    _do_find(true, true);
}

void MyFrame::on_find_next() {
    if (!_search_text.empty()) _do_find(true, false);
}

void MyFrame::on_find_prev() {
    if (!_search_text.empty()) _do_find(false, false);
}

void MyFrame::_do_find(bool forward, bool from_current) {
    if (!editor) return;
    const std::optional<long> hit =
        find_text(utf8_to_u32(editor->GetValue().utf8_string()), utf8_to_u32(_search_text),
                  editor->GetInsertionPoint(), forward, from_current);
    if (!hit) {
        speak(format_message(_("text '%s' not found"), {_search_text}));
        return;
    }
    editor->SetFocus();
    editor->SetInsertionPoint(*hit);
    editor->ShowPosition(*hit);
    _after_caret_moves([](MyFrame& f) { f._announce_editor_current_line(); });
}

}  // namespace vornix
