/*
 * Builds a one-line entry dialog and passes the field's key events to the spoken entry rules. A
 * small adapter gives those rules the control's text as UTF-32 along with its caret and selection,
 * and their answer decides whether the control sees the key as well. OK, and Enter through the
 * default button, leads to the derived class's on_ok(), which can use entered_text() and
 * show_error(). The prompt is spoken by a timer started near the end of construction.
 */
#include "dialogs/spoken_entry_dialog.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/text.h"
#include "dialogs/error_box.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

// The entry field's text and caret as the key rules see them.
class SpokenEntryDialog::FieldText : public EntryFieldText {
public:
    explicit FieldText(wxTextCtrl* control) : control_(control) {}
    std::u32string text() const override { return utf8_to_u32(control_->GetValue().utf8_string()); }
    long caret() const override { return control_->GetInsertionPoint(); }
    void set_caret(long position) override { control_->SetInsertionPoint(position); }
    void write(const std::u32string& text) override {
        // Removed first: writing nothing would leave a selection as it is.
        long from = 0, to = 0;
        control_->GetSelection(&from, &to);
        if (from != to) control_->Remove(from, to);
        if (!text.empty()) control_->WriteText(wxString::FromUTF8(u32_to_utf8(text)));
    }
    std::pair<long, long> selection() const override {
        long from = 0, to = 0;
        control_->GetSelection(&from, &to);
        return {from, to};
    }

private:
    wxTextCtrl* control_;
};

SpokenEntryDialog::SpokenEntryDialog(wxWindow* parent, EntryFieldHost& host,
                                     const std::string& title, const std::string& label,
                                     const std::string& prompt)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(400, 150)),
      host_(host),
      prompt_(prompt) {
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(label + ":")), 0, wxALL, 5);
    // Tab reaches the field's keys, which swallow it: the user stays in the field.
    entry_ = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_PROCESS_TAB);
    sizer->Add(entry_, 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(panel, wxID_OK);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(panel, wxID_CANCEL, wxString::FromUTF8(_("Cancel"))));
    buttons->Realize();
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    panel->SetSizer(sizer);

    field_text_ = std::make_unique<FieldText>(entry_);
    // Built after field_text_, which it is given by reference. The header declares the two in the
    // same order, so the field is destroyed first.
    field_ = std::make_unique<SpokenEntryField>(host_, *field_text_);
    entry_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // When the rules return true, Skip() lets the control handle the key too; otherwise the
        // key ends here. The two handlers below work the same way.
        if (field_->on_key_down(event.GetKeyCode(), event.ControlDown())) event.Skip();
    });
    entry_->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        if (field_->on_char(event.GetKeyCode(), static_cast<char32_t>(event.GetUnicodeKey())))
            event.Skip();
    });
    entry_->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
        if (field_->on_key_up(event.GetKeyCode())) event.Skip();
    });
    // The event is not skipped, so wxDialog's own handling of OK, which would close the dialog,
    // does not run and on_ok() decides.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_ok(); }, wxID_OK);

    host_.forget_typed_word();
    // A timer of the dialog's own: a dialog closed before it fires says nothing.
    prompt_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { host_.speak(prompt_); });
    prompt_timer_.StartOnce(100);
    entry_->SetFocus();
}

// Stopped before the members are destroyed, as the timer's handler uses host_ and prompt_.
SpokenEntryDialog::~SpokenEntryDialog() { prompt_timer_.Stop(); }

std::string SpokenEntryDialog::entered_text() const {
    return u32_to_utf8(strip(utf8_to_u32(entry_->GetValue().utf8_string())));
}

void SpokenEntryDialog::show_error(const std::string& message) {
    // The cast gives null when the parent is not a SpeechOwner, and the error box is then called
    // without the parent's speech.
    show_accessible_error(this, dynamic_cast<SpeechOwner*>(GetParent()), message, _("Error"));
}

}  // namespace vornix
