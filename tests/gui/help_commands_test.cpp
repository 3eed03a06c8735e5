// The Help menu's commands over the real main window under Xvfb, heard through the
// transcript voice: Ctrl+F1 from the input field opens the spoken help browser, which says
// "Help" and the first topic, and afterwards the mode is heard; About is heard and then
// shown; the browser help opens the language's index page, the Czech one when the language
// has none, and says so when there is none at all.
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
#include "dialogs/help_topics.h"
#include "dialogs/help_topics_dialog.h"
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
    EXPECT_TRUE(pump_until([&] { return frame_->input_field->HasFocus(); }));
}

TEST_F(HelpCommandsTest, AboutIsHeardThenShownAndNothingFollowsIt) {
    const std::string speech = "About: " + get_app_name() + ". Version " + APP_VERSION +
                               ". Made by Kelmor. With thanks to everyone who tests it and "
                               "reports faults. Press Enter.";
    std::string shown;
    Script in_box({
        {[&] { return frame_->about_box != nullptr; }, [&] {
             shown = frame_->about_box->GetTitle().utf8_string();
             frame_->about_box->EndModal(wxID_OK);
         }},
    });
    run_command(CommandId::about);
    ASSERT_TRUE(pump_until([&] { return in_box.done(); })) << transcript();
    EXPECT_EQ(shown, "About");
    // An utterance is written once it has ended.
    ASSERT_TRUE(pump_until(heard(speech))) << transcript();
    const size_t after = sandbox_.heard().size();
    pump_for(300ms);
    EXPECT_EQ(sandbox_.heard().size(), after) << "nothing is said after OK: " << transcript();
}

TEST_F(HelpCommandsTest, TheBrowserHelpOpensTheIndexPageOrSaysItIsMissing) {
    std::vector<std::string> opened;
    frame_->open_document = [&](const std::string& path) { opened.push_back(path); };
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

TEST_F(HelpCommandsTest, CtrlF1InTheVirtualScreenGivesOnlyTheInvalidKeyTone) {
    tones_.clear();
    frame_->virtual_screen_active = true;
    run_command(CommandId::open_help);
    frame_->virtual_screen_active = false;
    EXPECT_EQ(open_help_browser(), nullptr);
    EXPECT_EQ(tones_, (std::vector<double>{290.0}));
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
