/*
 * Asks for the text to search for, keeping the entry in search_text_ and ending with wxID_OK only
 * when it is not empty.
 */
#include "dialogs/search_text_dialog.h"

#include <wx/textctrl.h>

// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

SearchTextDialog::SearchTextDialog(wxWindow* parent, EntryFieldHost& host,
                                   const std::string& initial_text)
    : SpokenEntryDialog(parent, host, _("Find text"), _("Search text"),
                        _("Find text. Enter search text and press Enter.")) {
    if (!initial_text.empty()) {
        // ChangeValue sets the text without sending a text event; selecting it all lets the first
        // typed character replace the earlier search.
        entry()->ChangeValue(wxString::FromUTF8(initial_text));
        entry()->SelectAll();
    }
}

void SearchTextDialog::on_ok() {
    const std::string text = entered_text();
    // An empty entry leaves the dialog open and search_text_ untouched.
    if (text.empty()) {
        show_error(_("Enter search text."));
        return;
    }
    search_text_ = text;
    EndModal(wxID_OK);
}

}  // namespace vornix
