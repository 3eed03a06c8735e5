// The help browser under Xvfb over a help folder of the test's own: the topics and the
// headings of a page are heard, the viewer reads a page from the chosen heading, and Escape
// goes back a level before it closes. The browser's speech goes to a queue the test serves
// itself (viewer_speech_support.h). Keys are sent to the list's handler as key events and
// rows are activated as the list reports them.
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "app/lang.h"
#include "common/gui_post.h"
#include "dialogs/help_topics_dialog.h"
#include "gui_test_support.h"
#include "tests/app/temp_folder.h"
#include "viewer_speech_support.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

class HelpBrowserTest : public ::testing::Test {
protected:
    HelpBrowserTest() {
        set_language("en");
        testing::write_bytes(help_ / "cs/index.md", "# Help\n[Keys](keys.html)\n[Plain](plain)\n");
        testing::write_bytes(help_ / "cs/keys.md",
                             "# Keys\nIntro\n## Moving\nUse arrows\n## Reading\nSpace reads\n");
        testing::write_bytes(help_ / "cs/plain.md", "Just text\n### Deeper\n");
    }
    void TearDown() override { wait_windows_gone(); }

    void run(const std::string& language = "sk") {
        HelpTopicsDialog::Options options;
        options.help_root = help_.path().string();
        options.language = language;
        dialog_ = new HelpTopicsDialog(nullptr, speech_.queue, sounds_, interrupt_, std::move(options));
        show_modal_later(dialog_, result_);
    }
    void mark() { mark_ = speech_.said().size(); }
    std::function<void()> press(int code) {
        return [this, code] {
            mark();
            send_key_down(dialog_->open_viewer()
                              ? static_cast<wxWindow*>(dialog_->open_viewer()->text_ctrl())
                              : static_cast<wxWindow*>(dialog_->item_list()),
                          code);
        };
    }
    std::function<void()> activate(int row) {
        return [this, row] {
            mark();
            wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, dialog_->item_list()->GetId());
            event.m_itemIndex = row;
            event.SetEventObject(dialog_->item_list());
            dialog_->item_list()->GetEventHandler()->ProcessEvent(event);
        };
    }
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return speech_.find(text, mark_) >= 0; };
    }
    std::vector<std::string> rows() const {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog_->item_list()->GetItemCount(); ++i)
            texts.push_back(dialog_->item_list()->GetItemText(i).utf8_string());
        return texts;
    }
    int selected() const {
        return int(dialog_->item_list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    }
    int tones() {
        int count = 0;
        while (auto request = sounds_.get_nowait())
            if (request->kind == SoundKind::SOUND && request->tone.frequencies.at(0) == 800.0) ++count;
        return count;
    }
    bool finished() const { return result_ != -1 && dialog_ == nullptr; }

    testing::TempFolder help_;
    ServedSpeech speech_;
    Event interrupt_;
    SoundQueue sounds_;
    HelpTopicsDialog* dialog_ = nullptr;
    int result_ = -1;
    size_t mark_ = 0;
};

TEST_F(HelpBrowserTest, TopicsHeadingsAndThePageAreHeardAndEscapeGoesBackBeforeItCloses) {
    // Slovak has no index of its own here: the Czech topics are shown.
    run("sk");
    // Inside the viewer's modal loop: it reads the page from the heading on.
    Script in_viewer({
        {[&] { return dialog_ && dialog_->open_viewer() && heard("read: Reading")(); }, [&] {
             EXPECT_EQ(dialog_->open_viewer()->GetTitle().utf8_string(), "Keys");
             speech_.finish_line();
         }},
        {heard("read: Space reads"), press(WXK_ESCAPE)},
    });
    Script script({
        {heard("Help. Keys, Expandable"), [&] {
             EXPECT_EQ(rows(), (std::vector<std::string>{"Keys", "Plain"}));
             EXPECT_EQ(dialog_->GetTitle().utf8_string(), "Help");
             tones();
             press(WXK_UP)();
         }},
        // Up on the first row: the boundary tone, the row again, no move.
        {heard("Keys, Expandable"), [&] {
             EXPECT_EQ(tones(), 1);
             EXPECT_EQ(selected(), 0);
             activate(0)();
         }},
        {heard("Show from beginning"), [&] {
             EXPECT_EQ(speech_.find("Keys. Show from beginning"), -1) << "no title here";
             EXPECT_EQ(dialog_->GetTitle().utf8_string(), "Keys");
             EXPECT_EQ(rows(), (std::vector<std::string>{"Show from beginning", "Moving", "Reading"}));
             mark();
             dialog_->item_list()->SetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
         }},
        {heard("Reading"), press(WXK_DOWN)},
        {heard("Reading"), [&] {
             EXPECT_EQ(tones(), 1) << "Down on the last row";
             activate(2)();  // returns once the viewer has gone
         }},
        // Once the viewer has gone, the row that opened it is heard again.
        {heard("Reading"), press(WXK_ESCAPE)},
        {heard("Keys, Expandable"), [&] {
             EXPECT_EQ(rows(), (std::vector<std::string>{"Keys", "Plain"}));
             EXPECT_EQ(selected(), 0);
             press(WXK_ESCAPE)();
         }},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                        << speech_.transcript();
    EXPECT_TRUE(in_viewer.done());
    EXPECT_EQ(result_, wxID_CANCEL);
}

TEST_F(HelpBrowserTest, ATopicWithoutHeadingsOpensTheViewerAtOnce) {
    run("cs");
    Script in_viewer({
        {[&] { return dialog_ && dialog_->open_viewer() && heard("read: Just text")(); }, [&] {
             EXPECT_EQ(dialog_->open_viewer()->GetTitle().utf8_string(), "Plain");
             press(WXK_ESCAPE)();
         }},
    });
    Script script({
        {heard("Help. Keys, Expandable"), [&] {
             mark();
             dialog_->item_list()->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
         }},
        {heard("Plain"), activate(1)},
        {heard("Plain"), press(WXK_ESCAPE)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                        << speech_.transcript();
    while (speech_.pending()) speech_.finish_line();
}

TEST_F(HelpBrowserTest, ARespeakDueAfterTheBrowserHasGoneIsDropped) {
    run("cs");
    Script script({
        {heard("Help. Keys, Expandable"), [&] {
             // Up on the first row arranges the row to be spoken again later; Escape closes
             // the browser before that.
             press(WXK_UP)();
             press(WXK_ESCAPE)();
         }},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
    speech_.wait_served();
    const size_t before = speech_.said().size();
    pump_for(400ms);
    EXPECT_EQ(speech_.said().size(), before) << speech_.transcript();
}

// Escape in a topic's headings goes back to the row that opened them, not to the first row,
// and says that row again.
TEST_F(HelpBrowserTest, EscapeGoesBackToTheRowThatOpenedTheHeadings) {
    testing::write_bytes(help_ / "cs/index.md", "# Help\n[Plain](plain)\n[Keys](keys.html)\n");
    run("cs");
    Script script({
        {heard("Help. Plain"), [&] {
             EXPECT_EQ(rows(), (std::vector<std::string>{"Plain", "Keys"}));
             mark();
             dialog_->item_list()->SetItemState(1, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
         }},
        {heard("Keys, Expandable"), activate(1)},
        {heard("Show from beginning"), [&] {
             EXPECT_EQ(rows(), (std::vector<std::string>{"Show from beginning", "Moving", "Reading"}));
             press(WXK_ESCAPE)();
         }},
        {heard("Keys, Expandable"), [&] {
             EXPECT_EQ(rows(), (std::vector<std::string>{"Plain", "Keys"}));
             EXPECT_EQ(selected(), 1);
             EXPECT_EQ(dialog_->GetTitle().utf8_string(), "Help");
             EXPECT_EQ(speech_.find("Plain", mark_), -1) << speech_.transcript();
             press(WXK_ESCAPE)();
         }},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                        << speech_.transcript();
    EXPECT_EQ(result_, wxID_CANCEL);
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
