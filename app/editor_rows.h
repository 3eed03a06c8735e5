// The display rows of the program editor: the editor wraps long lines, so one program line
// may fill several rows, and the row keys and the line announcement work on the rows shown.
// The toolkit's text control counts logical lines only; the rows come from the text view
// of the platform (editor_rows_gtk.cpp).
//
// GUI thread only.
#pragma once

#include <optional>
#include <string>

class wxTextCtrl;

namespace vornix {

struct EditorRow {
    long row = 0;          // the display row that holds the position, from 0
    long rows = 1;         // how many display rows the text fills
    std::u32string text;   // that row's text, without its line break
};

// The row of `position` in `editor`; none when the text view cannot place it.
std::optional<EditorRow> editor_row_at(wxTextCtrl* editor, long position);

}  // namespace vornix
