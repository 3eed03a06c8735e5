// The keys a chooser's spoken list answers alike: the boundary tone at the first and last
// rows with the row said again only after the tone, Ctrl's INTERRUPT with or without an
// interrupt event, and the other keys passed on to the list. The list is a real one under
// Xvfb; its key events are handed to the handler, and the test serves the speech queue itself.
#include <wx/dialog.h>
#include <wx/listctrl.h>

#include "dialogs/spoken_list_keys.h"
#include "gui_test_support.h"
#include "viewer_speech_support.h"

namespace vornix {
namespace {

using namespace gui_test;

struct KeyCase {
    const char* name;
    long selected;  // the row selected before the key, -1 for none
    int key;
    bool with_interrupt_event;
    bool tone;                     // the boundary tone is put at once
    std::vector<std::string> said;  // what the speech queue is asked, in order
    bool skipped;                  // the key goes on to the list
    bool event_set;
};

const KeyCase kKeyCases[] = {
    {"up_on_first_row", 0, WXK_UP, true, true, {"alpha"}, false, false},
    {"down_on_last_row", 2, WXK_DOWN, true, true, {"gamma"}, false, false},
    {"up_inside_the_list", 1, WXK_UP, true, false, {}, true, true},
    {"down_inside_the_list", 1, WXK_DOWN, true, false, {}, true, true},
    {"ctrl_with_interrupt_event", 1, WXK_CONTROL, true, false, {"interrupt"}, true, true},
    {"ctrl_without_interrupt_event", 1, WXK_CONTROL, false, false, {"interrupt"}, true, false},
    {"a_letter", 1, 'B', true, false, {}, true, true},
};

class SpokenListKeysTest : public ::testing::TestWithParam<KeyCase> {
protected:
    SpokenListKeysTest() {
        dialog_ = new wxDialog(nullptr, wxID_ANY, "chooser");
        list_ = new wxListCtrl(dialog_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_NO_HEADER);
        list_->InsertColumn(0, "Name");
        for (const char* row : {"alpha", "beta", "gamma"})
            list_->InsertItem(list_->GetItemCount(), row);
    }
    ~SpokenListKeysTest() override {
        keys_.reset();
        dialog_->Destroy();
        wait_windows_gone();
    }
    void select(long row) {
        if (row >= 0)
            list_->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    // Tone requests put so far.
    size_t tones() {
        size_t count = 0;
        while (std::optional<SoundRequest> request = sounds_.get(std::chrono::milliseconds(0)))
            if (request->kind == SoundKind::SOUND) ++count;
        return count;
    }

    ServedSpeech speech_;
    SoundQueue sounds_;
    Event interrupt_;
    wxDialog* dialog_ = nullptr;
    wxListCtrl* list_ = nullptr;
    std::optional<SpokenListKeys> keys_;
};

TEST_P(SpokenListKeysTest, KeyIsAnswered) {
    const KeyCase& c = GetParam();
    keys_.emplace(*dialog_, *list_, &speech_.queue, c.with_interrupt_event ? &interrupt_ : nullptr,
                  &sounds_);
    select(c.selected);
    ASSERT_EQ(keys_->selected_row(), c.selected);

    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = c.key;
    keys_->on_key_down(key);

    // Whatever is said comes from a timer, so nothing has been asked before the GUI thread
    // runs again: the tone is heard first.
    EXPECT_EQ(tones(), c.tone ? 1u : 0u);
    EXPECT_EQ(key.GetSkipped(), c.skipped);
    EXPECT_EQ(interrupt_.is_set(), c.event_set);
    if (c.said.empty()) {
        // The timer has its turn within this quiet wait; what the queue was given before it
        // is recorded first.
        speech_.wait_served();
        pump_for(300ms);
        EXPECT_TRUE(speech_.said().empty()) << speech_.transcript();
    } else {
        EXPECT_TRUE(pump_until([&] { return speech_.said().size() >= c.said.size(); }))
            << speech_.transcript();
        speech_.wait_served();
        pump_for(50ms);
        EXPECT_EQ(speech_.said(), c.said);
    }
    EXPECT_EQ(keys_->selected_row(), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Keys, SpokenListKeysTest, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpokenListKeysTest, FirstRowSelectedAndSaidOnlyWhenAsked) {
    keys_.emplace(*dialog_, *list_, &speech_.queue, &interrupt_, &sounds_);
    EXPECT_EQ(keys_->selected_row(), -1);
    keys_->select_first_row();
    EXPECT_EQ(keys_->selected_row(), 0);
    keys_->speak("");
    keys_->speak("alpha");
    EXPECT_TRUE(pump_until([&] { return !speech_.said().empty(); }));
    EXPECT_EQ(speech_.said(), std::vector<std::string>{"alpha"});
}

TEST_F(SpokenListKeysTest, WithoutQueuesNothingIsPut) {
    keys_.emplace(*dialog_, *list_, nullptr, nullptr, nullptr);
    select(0);
    for (int code : {WXK_UP, WXK_CONTROL}) {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = code;
        keys_->on_key_down(key);
    }
    keys_->speak("alpha");
    speech_.wait_served();
    pump_for(300ms);
    EXPECT_TRUE(speech_.said().empty()) << speech_.transcript();
    EXPECT_EQ(tones(), 0u);
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
