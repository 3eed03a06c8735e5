// The Help menu's commands without a window: the spoken help refused in the virtual screen,
// the browser then the mode, the HTML help of the interface language or Czech, and the
// About box that waits for its speech.
#include "app/help_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings.h"
#include "common/language.h"
#include "common/paths.h"
#include "feature_test_support.h"
#include "temp_folder.h"

namespace vornix {
namespace {

using testing::FeatureRig;

struct FakeHelpView : HelpView {
    bool virtual_screen = false;
    std::vector<std::string> calls;
    bool in_virtual_screen() const override { return virtual_screen; }
    void show_help_browser(const std::string& root, const std::string& language) override {
        calls.push_back("browser " + root + " " + language);
    }
    void after_help_browser() override { calls.push_back("after"); }
    void show_error(const std::string& message, const std::string& title) override {
        calls.push_back("error " + title + ": " + message);
    }
    void open_document(const std::string& path) override { calls.push_back("open " + path); }
    void show_about_box(const std::string& text) override { calls.push_back("about " + text); }
};

class HelpCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { set_app_dir(folder.path().string()); }
    void TearDown() override { set_app_dir(""); }

    FeatureRig rig;
    FakeHelpView view;
    HelpCommands help{rig.services(), view};
    testing::TempFolder folder;
};

TEST_F(HelpCommandsTest, SpokenHelpOpensTheBrowserThenTheModeOrIsRefused) {
    rig.language = "sk";
    help.open_help_voiced();
    EXPECT_EQ(view.calls, (std::vector<std::string>{"browser " + get_app_path("Help") + " sk", "after"}));
    EXPECT_TRUE(rig.sounds.empty());

    // In the virtual screen: the invalid-key tone, no browser.
    view.calls.clear();
    view.virtual_screen = true;
    help.open_help_voiced();
    EXPECT_TRUE(view.calls.empty());
    ASSERT_EQ(rig.sounds.size(), 1u);
    EXPECT_TRUE(testing::is_tone(rig.sounds[0], {290}));

    // Closing (the speech gone): nothing at all.
    view.virtual_screen = false;
    rig.interrupt_gone = true;
    help.open_help_voiced();
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(HelpCommandsTest, WebHelpOfTheLanguageOrCzechOrTheErrorBox) {
    struct Case {
        const char* language;
        std::vector<std::string> pages;  // the languages whose index.html exists
        const char* opened;              // relative path; empty: the error box
    };
    const Case cases[] = {
        {"sk", {"sk", "cs"}, "Help/sk/index.html"},
        {"sk", {"cs"}, "Help/cs/index.html"},
        {"../x", {"cs", "x"}, "Help/cs/index.html"},  // never a path out of the help folder
        {"EN", {"cs", "EN"}, "Help/cs/index.html"},
        {"sk", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        testing::TempFolder app;
        set_app_dir(app.path().string());
        for (const std::string& page : c.pages) testing::write_bytes(app / ("Help/" + page + "/index.html"), "x");
        rig.language = c.language;
        view.calls.clear();
        help.open_help();
        const std::string expected = *c.opened ? "open " + get_app_path(c.opened)
                                               : "error Help: Help file not found: Help/cs/index.html";
        EXPECT_EQ(view.calls, std::vector<std::string>{expected});
    }
    // A document opener set by a test takes the page instead of the system's program.
    testing::TempFolder app;
    set_app_dir(app.path().string());
    testing::write_bytes(app / "Help/cs/index.html", "x");
    std::vector<std::string> opened;
    help.set_document_opener([&](const std::string& path) { opened.push_back(path); });
    view.calls.clear();
    help.open_help();
    EXPECT_TRUE(view.calls.empty());
    EXPECT_EQ(opened, std::vector<std::string>{get_app_path("Help/cs/index.html")});
}

TEST_F(HelpCommandsTest, AboutBoxAppearsOnceItsSpeechHasBeenHeard) {
    help.about();
    const std::string name = get_app_name();
    ASSERT_EQ(rig.speech(), std::vector<std::string>{
                                "SPEAK_BLOCKING About: " + name + ". Version " + APP_VERSION +
                                ". Made by Kelmor. With thanks to everyone who tests it and reports "
                                "faults. Press Enter."});
    EXPECT_EQ(rig.taken[0].pitch_period, 56);
    // Not yet heard: the box waits.
    rig.drop_posted();
    help.about();
    rig.speech();
    std::shared_ptr<Event> heard = rig.taken[1].done;
    ASSERT_TRUE(heard);
    EXPECT_TRUE(view.calls.empty());
    heard->set();
    rig.run_posted();
    EXPECT_EQ(view.calls, std::vector<std::string>{"about " + name + "\n\nVersion " + APP_VERSION +
                                                   "\nMade by Kelmor\nWith thanks to everyone who "
                                                   "tests it and reports faults"});
}

}  // namespace
}  // namespace vornix
