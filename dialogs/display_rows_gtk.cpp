// Display rows from GTK's text view, which lays out the wrapped lines.
#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include "dialogs/display_rows.h"
#include "common/text.h"

namespace vornix {

namespace {

// The multi-line control is a scrolled window holding the text view.
GtkTextView* text_view_of(wxTextCtrl* control) {
    GtkWidget* widget = control ? static_cast<GtkWidget*>(control->GetHandle()) : nullptr;
    if (!widget) return nullptr;
    if (GTK_IS_TEXT_VIEW(widget)) return GTK_TEXT_VIEW(widget);
    if (GTK_IS_BIN(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child && GTK_IS_TEXT_VIEW(child)) return GTK_TEXT_VIEW(child);
    }
    return nullptr;
}

// Calls `visit` with the start of each display row in order, the first row's included,
// while it returns true. A text ending in a line break has an empty last row, which the
// view does not step onto as a line of its own: it starts at the text's end.
template <typename Visit>
void visit_row_starts(GtkTextView* view, Visit visit) {
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    GtkTextIter it;
    gtk_text_buffer_get_start_iter(buffer, &it);
    GtkTextIter last;
    gtk_text_buffer_get_end_iter(buffer, &last);
    const bool ends_with_line_break =
        gtk_text_iter_backward_char(&last) && gtk_text_iter_get_char(&last) == '\n';
    if (!visit(it)) return;
    while (true) {
        GtkTextIter before = it;
        const bool on_next_row = gtk_text_view_forward_display_line(view, &it);
        if (gtk_text_iter_equal(&before, &it)) return;
        if (!on_next_row && !(gtk_text_iter_is_end(&it) && ends_with_line_break)) return;
        if (!visit(it) || !on_next_row) return;
    }
}

// The text of the row that starts at `row_start`, without its line break.
std::u32string row_text(GtkTextView* view, const GtkTextIter& row_start) {
    // An empty row ends where it starts; any other runs to its display end.
    GtkTextIter row_end = row_start;
    if (!gtk_text_iter_ends_line(&row_end)) gtk_text_view_forward_display_line_end(view, &row_end);
    gchar* text = gtk_text_buffer_get_text(gtk_text_view_get_buffer(view), &row_start, &row_end, FALSE);
    std::u32string result = utf8_to_u32(text ? text : "");
    g_free(text);
    while (!result.empty() && (result.back() == U'\n' || result.back() == U'\r')) result.pop_back();
    return result;
}

}  // namespace

std::optional<DisplayRow> display_row_at(wxTextCtrl* control, long position) {
    GtkTextView* view = text_view_of(control);
    if (!view) return std::nullopt;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    if (position < 0 || position > gtk_text_buffer_get_char_count(buffer)) return std::nullopt;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, static_cast<gint>(position));
    GtkTextIter row_start = at;
    if (!gtk_text_view_starts_display_line(view, &row_start))
        gtk_text_view_backward_display_line_start(view, &row_start);

    DisplayRow result;
    result.rows = 0;
    visit_row_starts(view, [&](const GtkTextIter& start) {
        ++result.rows;
        if (result.rows > 1 && gtk_text_iter_compare(&start, &row_start) <= 0) ++result.row;
        return true;
    });
    result.text = row_text(view, row_start);
    return result;
}

std::optional<std::vector<DisplayRowSpan>> display_rows(wxTextCtrl* control) {
    GtkTextView* view = text_view_of(control);
    if (!view) return std::nullopt;
    std::vector<DisplayRowSpan> rows;
    visit_row_starts(view, [&](const GtkTextIter& start) {
        rows.push_back({gtk_text_iter_get_offset(&start), row_text(view, start)});
        return true;
    });
    return rows;
}

}  // namespace vornix
