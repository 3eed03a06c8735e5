#include "app/output_area_view.h"

#include <wx/textctrl.h>

#include "common/text.h"

namespace vornix {
namespace {

std::u32string content_of(const wxTextCtrl& ctrl) {
    return utf8_to_u32(ctrl.GetValue().ToStdString(wxConvUTF8));
}

wxString to_wx(const std::u32string& text) { return wxString::FromUTF8(u32_to_utf8(text)); }

}  // namespace

OutputAreaView::OutputAreaView(wxTextCtrl* output_text, std::function<void()> after_positioned_write)
    : output_text_(output_text), after_positioned_write_(std::move(after_positioned_write)) {}

void OutputAreaView::simple_append(const std::string& text) {
    if (!output_text_ || text.empty()) return;
    // The rules are applied to what the control holds now (at most 24 lines of 80), so a line
    // left open by an earlier output is cut as it is shown; the control is rewritten only
    // when lines go or an open line is cut, else the text is appended.
    const std::u32string before = content_of(*output_text_);
    const std::u32string after = vornix::simple_append(before, utf8_to_u32(text));
    if (after.size() >= before.size() && std::u32string_view(after).substr(0, before.size()) == before)
        output_text_->AppendText(to_wx(after.substr(before.size())));
    else
        output_text_->ChangeValue(to_wx(after));
    output_text_->SetInsertionPointEnd();
}

void OutputAreaView::insert_text_at_position(const std::string& text, int row, int col) {
    if (!output_text_) return;
    output_text_->ChangeValue(
        to_wx(vornix::insert_text_at_position(content_of(*output_text_), utf8_to_u32(text), row, col)));
    output_text_->SetInsertionPointEnd();
    if (after_positioned_write_) after_positioned_write_();
}

void OutputAreaView::clear() {
    if (output_text_) output_text_->Clear();
}

}  // namespace vornix
