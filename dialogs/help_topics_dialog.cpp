/*
 * Runs the help browser as one list whose contents are replaced when the level changes. The topics
 * are read in the constructor, and _switch_level then fills the list, selects a row and speaks it
 * as a single utterance. Opening an expandable topic pushes the level being left onto
 * navigation_stack_, and Escape pops it; other entries open the viewer. Row numbers index
 * current_items_, so the list and that vector must change together. Posted calls carry a weak
 * token for alive_ and do nothing once the dialog is gone.
 */
#include "dialogs/help_topics_dialog.h"

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "common/gui_post.h"
#include "common/text.h"
#include "dialogs/help_markdown.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

const ToneParams BOUNDARY_TONE{{800.0}, 100.0, 1};
// After a boundary tone the row is spoken again, once the tone has begun.
constexpr int BOUNDARY_RESPEAK_MS = 150;
// After the viewer has closed, the row that opened it.
constexpr int AFTER_VIEWER_RESPEAK_MS = 100;

wxString to_wx(const std::string& utf8) {
    const std::u32string text = utf8_to_u32(utf8);
    return wxString(std::wstring(text.begin(), text.end()));
}

}  // namespace

HelpTopicsDialog::HelpTopicsDialog(wxWindow* parent, SpeechQueue& tts_queue,
                                   SoundQueue& sound_queue, Event& tts_interrupt_event,
                                   Options options)
    : wxDialog(parent, wxID_ANY, to_wx(_("Help")), wxDefaultPosition, wxSize(500, 400)),
      tts_queue_(tts_queue),
      sound_queue_(sound_queue),
      tts_interrupt_event_(tts_interrupt_event),
      options_(std::move(options)),
      alive_(std::make_shared<HelpTopicsDialog*>(this)) {
    root_items_ = _build_topics(options_.help_root, options_.language);
    // Set here already, so that current_items() has the topics before the posted call has filled
    // the list.
    current_items_ = root_items_;
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    item_list_ = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
    item_list_->InsertColumn(0, wxString(), wxLIST_FORMAT_LEFT, 460);
    sizer->Add(item_list_, 1, wxEXPAND | wxALL, 10);
    panel->SetSizer(sizer);
    item_list_->Bind(wxEVT_LIST_ITEM_ACTIVATED, &HelpTopicsDialog::_on_activate, this);
    item_list_->Bind(wxEVT_LIST_ITEM_SELECTED, &HelpTopicsDialog::_on_select, this);
    item_list_->Bind(wxEVT_KEY_DOWN, &HelpTopicsDialog::_on_key_down, this);
    // Escape belongs to the list's key handler, which goes back a level first.
    SetEscapeId(wxID_NONE);
    CentreOnParent();
    std::weak_ptr<HelpTopicsDialog*> token = alive_;
    post_to_gui([token] {
        // root_items_ is copied into the by-value parameter and stays intact.
        if (auto self = token.lock())
            (*self)->_switch_level((*self)->root_items_, _("Help"), 0, true);
    });
}

// Once the token is dropped, a pending call's lock gives null. The lock does not keep the dialog
// alive, so such calls must run on the GUI thread, where the dialog is also destroyed.
HelpTopicsDialog::~HelpTopicsDialog() { alive_.reset(); }

void HelpTopicsDialog::speak(const std::string& text) {
    tts_queue_.put(SpeechRequest::speak_purge(text));
}

// -1 when no row is selected.
int HelpTopicsDialog::_selected_row() const {
    return static_cast<int>(item_list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// Replaces the whole level and speaks once. With the title "Help" and a first topic "Keys" that
// has headings, the utterance is "Help. Keys, Expandable"; without `announce_title` it is just
// "Keys, Expandable", and for an empty level just the title.
void HelpTopicsDialog::_switch_level(std::vector<HelpEntry> items, const std::string& title,
                                     int select_index, bool announce_title) {
    current_items_ = std::move(items);
    SetTitle(to_wx(title));
    item_list_->DeleteAllItems();
    for (std::size_t i = 0; i < current_items_.size(); ++i)
        item_list_->InsertItem(static_cast<long>(i), to_wx(current_items_[i].label));
    // SetItemState raises the selection event, on which _on_select would speak the row as well;
    // the flag leaves the speaking to the utterance built below.
    suppress_speech_ = true;
    if (item_list_->GetItemCount() > 0) {
        const long row = std::min<long>(select_index, item_list_->GetItemCount() - 1);
        item_list_->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        item_list_->EnsureVisible(row);
    }
    suppress_speech_ = false;
    std::string utterance = announce_title ? title : std::string();
    const std::string entry = _get_item_speech(select_index);
    if (!entry.empty()) utterance += (utterance.empty() ? "" : ". ") + entry;
    speak(utterance);
    item_list_->SetFocus();
}

std::string HelpTopicsDialog::_get_item_speech(int index) const {
    // Reached with -1 when nothing is selected, and by a delayed call whose row may not exist in
    // the level now shown.
    if (index < 0 || index >= static_cast<int>(current_items_.size())) return {};
    return entry_speech(current_items_[index]);
}

void HelpTopicsDialog::_on_select(wxListEvent& event) {
    if (!suppress_speech_) speak(_get_item_speech(static_cast<int>(event.GetIndex())));
}

void HelpTopicsDialog::_on_activate(wxListEvent& event) {
    if (event.GetIndex() >= 0) _open_item(static_cast<int>(event.GetIndex()));
}

void HelpTopicsDialog::_play_boundary_sound() { sound_queue_.put(SoundRequest::sound(BOUNDARY_TONE)); }

void HelpTopicsDialog::_respeak_later(int row, int delay_ms) {
    std::weak_ptr<HelpTopicsDialog*> token = alive_;
    GuiCall respeak = [token, row] {
        if (auto self = token.lock()) (*self)->speak((*self)->_get_item_speech(row));
    };
    // When the delayed post is refused, the row is spoken without the delay rather than not at
    // all.
    if (!post_to_gui_later(std::chrono::milliseconds(delay_ms), respeak)) post_to_gui(respeak);
}

// The keys handled here return without Skip, so the list never sees them. Others go on to the
// list, whose selection and activation events lead to _on_select and _on_activate. In a list of
// one row both Up and Down are at the boundary.
void HelpTopicsDialog::_on_key_down(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    const int selected = _selected_row();
    const int count = item_list_->GetItemCount();
    if (code == WXK_UP && selected == 0) {
        _play_boundary_sound();
        _respeak_later(0, BOUNDARY_RESPEAK_MS);
        return;
    }
    if (code == WXK_DOWN && selected == count - 1) {
        _play_boundary_sound();
        _respeak_later(selected, BOUNDARY_RESPEAK_MS);
        return;
    }
    if (code == WXK_ESCAPE) {
        if (navigation_stack_.empty()) {
            EndModal(wxID_CANCEL);
            return;
        }
        // Moved into locals before pop_back, which destroys the stored tuple. The saved index
        // selects the topic that had been opened.
        auto [items, title, index] = std::move(navigation_stack_.back());
        navigation_stack_.pop_back();
        _switch_level(std::move(items), title, index, false);
        return;
    }
    if (code == WXK_CONTROL) tts_queue_.put(SpeechRequest::interrupt());
    event.Skip();
}

void HelpTopicsDialog::_open_item(int index) {
    if (index < 0 || index >= static_cast<int>(current_items_.size())) return;
    // A copy, because _switch_level replaces current_items_ while it still uses the label passed
    // to it as the title; a reference into the vector would dangle.
    const HelpEntry entry = current_items_[index];
    switch (entry.type) {
        case HelpEntry::Type::expandable:
            // The level is copied, as current_items_ is still needed until the switch. Heading
            // levels hold no expandable entries, so the stack never gets deeper than one.
            navigation_stack_.emplace_back(current_items_, std::string(GetTitle().utf8_str()), index);
            _switch_level(heading_level(entry), entry.label, 0, false);
            break;
        case HelpEntry::Type::topic:
            _open_viewer(entry.md_path, std::nullopt, entry.label);
            break;
        // The first row of a heading level has no heading_text, so the viewer gets no heading to
        // search for.
        case HelpEntry::Type::show_from_start:
        case HelpEntry::Type::heading:
            _open_viewer(entry.md_path, entry.heading_text, entry.topic_label);
            break;
    }
}

void HelpTopicsDialog::_open_viewer(const std::string& md_path,
                                    const std::optional<std::string>& heading_text,
                                    const std::string& title) {
    TextViewerDialog::Options viewer_options;
    // Copied and not moved, since the browser can open further viewers.
    viewer_options.pronunciation_map = options_.pronunciation_map;
    viewer_options.auto_read = true;
    viewer_options.text_content = _md_to_plain_text_with_headings(md_path).text;
    viewer_options.search_heading = heading_text;
    {
        // The block destroys the viewer before the list takes the focus back. viewer_ points at
        // this local object, so it is cleared before the block ends.
        TextViewerDialog viewer(this, title, tts_queue_, tts_interrupt_event_, sound_queue_,
                                std::move(viewer_options));
        viewer_ = &viewer;
        viewer.ShowModal();
        viewer_ = nullptr;
    }
    item_list_->SetFocus();
    const int selected = _selected_row();
    if (selected >= 0) _respeak_later(selected, AFTER_VIEWER_RESPEAK_MS);
}

}  // namespace vornix
