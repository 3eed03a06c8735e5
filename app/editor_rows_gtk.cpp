// The editor's display rows from GTK's text view, which lays out the wrapped lines.
#include <gtk/gtk.h>
#include <wx/textctrl.h>

#include "app/editor_rows.h"
#include "common/text.h"

namespace vornix {

namespace {

// The multi-line control is a scrolled window holding the text view.
GtkTextView* text_view_of(wxTextCtrl* editor) {
    GtkWidget* widget = static_cast<GtkWidget*>(editor->GetHandle());
    if (!widget) return nullptr;
    if (GTK_IS_TEXT_VIEW(widget)) return GTK_TEXT_VIEW(widget);
    if (GTK_IS_BIN(widget)) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child && GTK_IS_TEXT_VIEW(child)) return GTK_TEXT_VIEW(child);
    }
    return nullptr;
}

}  // namespace

std::optional<EditorRow> editor_row_at(wxTextCtrl* editor, long position) {
    GtkTextView* view = editor ? text_view_of(editor) : nullptr;
    if (!view) return std::nullopt;
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
    if (position < 0 || position > gtk_text_buffer_get_char_count(buffer)) return std::nullopt;
    GtkTextIter at;
    gtk_text_buffer_get_iter_at_offset(buffer, &at, static_cast<gint>(position));
    GtkTextIter row_start = at;
    if (!gtk_text_view_starts_display_line(view, &row_start))
        gtk_text_view_backward_display_line_start(view, &row_start);

    EditorRow result;
    GtkTextIter it;
    gtk_text_buffer_get_start_iter(buffer, &it);
    GtkTextIter end;
    gtk_text_buffer_get_end_iter(buffer, &end);
    // A text ending in a line break has an empty last row, which the view does not step
    // onto as a line of its own.
    GtkTextIter last = end;
    const bool ends_with_line_break =
        gtk_text_iter_backward_char(&last) && gtk_text_iter_get_char(&last) == '\n';
    while (true) {
        GtkTextIter before = it;
        const bool on_next_row = gtk_text_view_forward_display_line(view, &it);
        if (gtk_text_iter_equal(&before, &it)) break;
        if (!on_next_row && !(gtk_text_iter_is_end(&it) && ends_with_line_break)) break;
        ++result.rows;
        if (gtk_text_iter_compare(&it, &row_start) <= 0) ++result.row;
        if (!on_next_row) break;
    }
    // An empty row ends where it starts; any other runs to its display end.
    GtkTextIter row_end = row_start;
    if (!gtk_text_iter_ends_line(&row_end)) gtk_text_view_forward_display_line_end(view, &row_end);
    gchar* text = gtk_text_buffer_get_text(buffer, &row_start, &row_end, FALSE);
    result.text = utf8_to_u32(text ? text : "");
    g_free(text);
    while (!result.text.empty() && (result.text.back() == U'\n' || result.text.back() == U'\r'))
        result.text.pop_back();
    return result;
}

}  // namespace vornix
