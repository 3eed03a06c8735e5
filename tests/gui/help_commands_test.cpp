// The Help menu's commands over the real main window under Xvfb, heard through the
// transcript voice: Ctrl+F1 from the input field opens the spoken help browser, which says
// "Help" and the first topic, and afterwards the mode is heard; About is heard and then
// shown; the browser help opens the language's index page, the Czech one when the language
// has none, and says so when there is none at all. The text viewer that shows help pages
// moves and reads by the rows the window wraps a paragraph into.
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/my_frame.h"
#include "app/settings.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/text.h"
#include "dialogs/display_rows.h"
#include "dialogs/help_topics.h"
#include "dialogs/help_topics_dialog.h"
#include "dialogs/text_viewer_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
#include "tests/app/temp_folder.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

HelpTopicsDialog* open_help_browser() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* help = dynamic_cast<HelpTopicsDialog*>(window); help && help->IsModal()) return help;
    return nullptr;
}

class HelpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_ = open_main_window(sandbox_, [this](const SoundRequest& r) {
            if (r.kind == SoundKind::SOUND) tones_.push_back(r.tone.frequencies.at(0));
        });
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override {
        set_app_dir(VORNIX_APP_DIR);
        close_main_window(frame_);
    }
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return sandbox_.find(text, mark_) >= 0; };
    }
    void run_command(CommandId id) {
        mark_ = sandbox_.heard().size();
        frame_->commands().run(id);
    }
    std::string transcript() const { return sandbox_.transcript(); }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    size_t mark_ = 0;
    std::vector<double> tones_;
};

TEST_F(HelpCommandsTest, CtrlF1FromTheInputFieldOpensTheHelpBrowserAndTheModeIsHeardAfterIt) {
    const auto topics = _build_topics(get_app_path("Help"), "en");
    ASSERT_FALSE(topics.empty()) << "the help pages lie beside the program";
    const std::string opening = "Help. " + entry_speech(topics[0]);
    mark_ = sandbox_.heard().size();
    Script in_help({
        {[&] { return open_help_browser() && heard(opening)(); }, [&] {
             HelpTopicsDialog* help = open_help_browser();
             EXPECT_EQ(help->item_list()->GetItemCount(), static_cast<int>(topics.size()));
             mark_ = sandbox_.heard().size();
             send_key_down(help->item_list(), WXK_ESCAPE);
         }},
    });
    wxUIActionSimulator().Char(WXK_F1, wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return in_help.done() && heard("Interactive mode")(); }))
        << transcript();
    EXPECT_EQ(open_help_browser(), nullptr);
    EXPECT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
}

TEST_F(HelpCommandsTest, AboutIsHeardThenShownAndNothingFollowsIt) {
    const std::string speech = "About: " + get_app_name() + ". Version " + APP_VERSION +
                               ". Made by Kelmor. With thanks to everyone who tests it and "
                               "reports faults. Press Enter.";
    std::string shown;
    Script in_box({
        {[&] { return parts(frame_).about_box != nullptr; }, [&] {
             shown = parts(frame_).about_box->GetTitle().utf8_string();
             parts(frame_).about_box->EndModal(wxID_OK);
         }},
    });
    run_command(CommandId::about);
    ASSERT_TRUE(pump_until([&] { return in_box.done(); })) << transcript();
    EXPECT_EQ(shown, "About");
    // An utterance is written once it has ended.
    ASSERT_TRUE(pump_until(heard(speech))) << transcript();
    const size_t after = sandbox_.heard().size();
    served_then_quiet(frame_, 300ms);
    EXPECT_EQ(sandbox_.heard().size(), after) << "nothing is said after OK: " << transcript();
}

TEST_F(HelpCommandsTest, TheBrowserHelpOpensTheIndexPageOrSaysItIsMissing) {
    std::vector<std::string> opened;
    frame_->help().set_document_opener([&](const std::string& path) { opened.push_back(path); });
    testing::TempFolder app;
    set_app_dir(app.path().string());
    // No index at all: an error box names the Czech one under the title "Help".
    Script close_box({
        {[] {
             for (wxWindow* w : wxTopLevelWindows)
                 if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) return true;
             return false;
         },
         [] {
             for (wxWindow* w : wxTopLevelWindows)
                 if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) d->EndModal(wxID_OK);
         }},
    });
    run_command(CommandId::open_web_help);
    ASSERT_TRUE(pump_until([&] { return close_box.done(); })) << transcript();
    EXPECT_GE(sandbox_.find("Help. Help file not found: Help/cs/index.html. Press Enter.", mark_), 0)
        << transcript();
    EXPECT_TRUE(opened.empty());

    // English has none of its own: the Czech page opens.
    testing::write_bytes(app / "Help/cs/index.html", "<html></html>");
    run_command(CommandId::open_web_help);
    testing::write_bytes(app / "Help/en/index.html", "<html></html>");
    run_command(CommandId::open_web_help);
    EXPECT_EQ(opened, (std::vector<std::string>{app / "Help/cs/index.html", app / "Help/en/index.html"}));
}

// The text viewer over the main window, heard through its voice, as help pages and
// catalogue instructions show: its lines are the rows the window wraps a paragraph into, so
// Down says each row once, Up goes back up inside the paragraph, and reading aloud says the
// rows one after the other.
TEST_F(HelpCommandsTest, TheViewerMovesAndReadsByTheRowsItWrapsAParagraphInto) {
    std::string paragraph;
    for (int i = 1; paragraph.size() < 430; ++i) paragraph += "word" + std::to_string(i) + " ";
    paragraph.pop_back();
    TextViewerDialog::Options options;
    options.text_content = paragraph + "\nLast line";
    options.pronunciation_map = parts(frame_).pronunciation_map;
    TextViewerDialog* viewer =
        new TextViewerDialog(frame_, "Instructions", *frame_->owner_tts_queue(),
                             *frame_->owner_tts_interrupt_event(),
                             frame_->services().sound_queue(), std::move(options));
    int result = -1;
    std::vector<std::string> rows;
    const auto press = [&](int code) {
        return [&, code] {
            mark_ = sandbox_.heard().size();
            wxUIActionSimulator().Char(code);
        };
    };
    // The row `n` heard after the key, to its end.
    const auto heard_row = [&](size_t n) {
        return [&, n] {
            const int at = sandbox_.find(rows.at(n), mark_);
            return at >= 0 && !sandbox_.heard()[at].interrupted;
        };
    };
    Script script({
        {[&] { return viewer && viewer->text_shown(); }, [&] {
             const std::optional<std::vector<DisplayRowSpan>> shown = display_rows(viewer->text_ctrl());
             ASSERT_TRUE(shown);
             for (const DisplayRowSpan& row : *shown) rows.push_back(u32_to_utf8(row.text));
             ASSERT_GE(rows.size(), 4u) << "the paragraph fills several rows";
             // A row ends before the blank the paragraph is wrapped at.
             std::string joined = rows[0];
             for (size_t i = 1; i + 1 < rows.size(); ++i) joined += " " + rows[i];
             EXPECT_EQ(joined, paragraph);
             EXPECT_EQ(rows.back(), "Last line");
             point_at(viewer->text_ctrl());
         }},
        // Shown: the first row.
        {heard_row(0), press(WXK_DOWN)},
        {heard_row(1), press(WXK_DOWN)},
        {heard_row(2), press(WXK_UP)},
        // Up from a paragraph's second row reaches its first one.
        {heard_row(1), press(WXK_UP)},
        {heard_row(0), press(WXK_SPACE)},
        // Reading aloud, row after row from the caret's.
        {[&] { return sandbox_.find("Last line", mark_) >= 0; }, [&] {
             std::vector<std::string> said;
             const auto all = sandbox_.heard();
             for (size_t i = mark_; i < all.size(); ++i) {
                 said.push_back(all[i].spoken);
                 EXPECT_FALSE(all[i].interrupted) << all[i].spoken;
             }
             EXPECT_EQ(said, rows);
             press(WXK_ESCAPE)();
         }},
    });
    show_modal_later(viewer, result);
    ASSERT_TRUE(pump_until([&] { return script.done() && viewer == nullptr; }))
        << "step " << script.next() << ": " << transcript();
    EXPECT_EQ(sandbox_.find(paragraph), -1) << "a whole paragraph is never one line";
}

TEST_F(HelpCommandsTest, CtrlF1InTheVirtualScreenGivesOnlyTheInvalidKeyTone) {
    frame_->program_keys().enter_screen();
    tones_.clear();
    run_command(CommandId::open_help);
    EXPECT_EQ(open_help_browser(), nullptr);
    EXPECT_EQ(tones_, (std::vector<double>{290.0}));
    frame_->program_keys().exit_screen();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
