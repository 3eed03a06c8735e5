// The display rows of a multi-line text control: the program editor and the text viewer
// wrap long lines, so one line (a program line, a paragraph) may fill several rows, and their
// row keys and line announcements work on the rows shown. The toolkit's text control counts
// logical lines only; the rows come from the text view of the platform (display_rows_gtk.cpp).
//
// GUI thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

class wxTextCtrl;

namespace vornix {

struct DisplayRow {
    long row = 0;          // the display row that holds the position, from 0
    long rows = 1;         // how many display rows the text fills
    std::u32string text;   // that row's text, without its line break
};

// The row of `position` in `control`; none when the text view cannot place it.
std::optional<DisplayRow> display_row_at(wxTextCtrl* control, long position);

struct DisplayRowSpan {
    long start = 0;        // the row's first position
    std::u32string text;   // its text, without its line break
};

// Every display row of `control`, in order; none when the text view cannot say.
std::optional<std::vector<DisplayRowSpan>> display_rows(wxTextCtrl* control);

}  // namespace vornix
