// The one-line entry dialogs (a file name to save under, a text to find): a label, the
// spoken entry field (input/entry_field.h) and OK and Cancel. The dialog speaks its prompt
// 100 ms after it was built (nothing when it is gone by then); Enter presses OK, which the
// dialog's own check answers, Escape and Cancel end it with wxID_CANCEL without a word (the
// caller says that it was cancelled). Opening it drops the word being typed for the word
// echo. The caller builds one per command, shows it modally and destroys it.
//
// Threads: GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <memory>
#include <string>

#include "input/entry_field.h"

class wxTextCtrl;

namespace vornix {

class SpokenEntryDialog : public wxDialog {
public:
    ~SpokenEntryDialog() override;

    // The entry field (txt_filename, txt_search).
    wxTextCtrl* entry() const { return entry_; }

protected:
    // `parent` is the main window; its speech also serves the dialog's error box when it is
    // a SpeechOwner. `label` and `prompt` are translated; ":" follows the label.
    SpokenEntryDialog(wxWindow* parent, EntryFieldHost& host, const std::string& title,
                      const std::string& label, const std::string& prompt);

    EntryFieldHost& host() { return host_; }
    // The entry's text without the white space around it.
    std::string entered_text() const;
    // The spoken error box with the title "Error"; the dialog stays open.
    void show_error(const std::string& message);
    // OK or Enter: the dialog checks what was entered and ends itself with EndModal(wxID_OK)
    // or stays open.
    virtual void on_ok() = 0;

private:
    class FieldText;

    EntryFieldHost& host_;
    wxTextCtrl* entry_ = nullptr;
    std::unique_ptr<FieldText> field_text_;
    std::unique_ptr<SpokenEntryField> field_;
    std::string prompt_;
    wxTimer prompt_timer_;
};

}  // namespace vornix
