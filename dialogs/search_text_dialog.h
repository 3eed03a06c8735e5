// The search text dialog: the text to find in the editor, offered with the last one, selected
// whole so that a typed character replaces it and Enter takes it as it is.
//
//     SearchTextDialog dialog(main_window, entry_host, last_search_text);
//     if (dialog.ShowModal() == wxID_OK) find(*dialog.get_text());
//
// Threads: GUI thread only.
#pragma once

#include <optional>
#include <string>

#include "dialogs/spoken_entry_dialog.h"

namespace vornix {

class SearchTextDialog : public SpokenEntryDialog {
public:
    SearchTextDialog(wxWindow* parent, EntryFieldHost& host, const std::string& initial_text = "");

    // The accepted text without the white space around it; none until OK has accepted one.
    const std::optional<std::string>& get_text() const { return search_text_; }

private:
    void on_ok() override;

    std::optional<std::string> search_text_;
};

}  // namespace vornix
