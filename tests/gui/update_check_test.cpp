// The update checks with the real main window under Xvfb against a local HTTPS server: the
// silent check's offer and its answers (Escape downloads nothing; Yes starts the signed
// installer and closes the application; a tampered installer is refused in the "Update"
// box), the start-up menu giving way to the offer, the manual check's answers, and the
// Ctrl monitor that cuts a spoken question short.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/ctrl_monitor.h"
#include "app/my_frame.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
#include "tests/app/temp_folder.h"
#include "tests/support/https_test_server.h"
#include "tests/support/signing_key.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;
namespace fs = std::filesystem;

const std::string kVersionFile = "vornix/interpreter/version.txt";
const std::string kInstaller = "vornix/interpreter/vornixsetup.exe";
const std::string kOffer =
    "A new version 1.2 is available. Do you want to install it? Press Enter for Yes or Escape for No.";

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The installer's private folder is made in the test's own temporary folder.
        setenv("TMPDIR", temp_.path().c_str(), 1);
    }
    void TearDown() override {
        close_main_window(frame_);
        unsetenv("TMPDIR");
    }
    // Starts the main window from a settings file of the test's own, against the server.
    void open(nlohmann::json extra = nlohmann::json::object()) {
        server_.use_in_this_process();
        nlohmann::json members = {{"update_public_key", key_.public_key_hex()}};
        members.update(extra);
        sandbox_.write_settings(members);
        set_language("en");
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
    }
    // A silent check at start-up.
    void open_with_silent_check(nlohmann::json extra = nlohmann::json::object()) {
        extra["check_updates_on_start"] = true;
        open(extra);
    }
    // Runs Check for updates once the start-up has been heard, as Ctrl+U does.
    void check_for_updates() {
        ASSERT_TRUE(pump_until([&] { return transcript().find("Ready]") != std::string::npos; }))
            << transcript();
        mark_ = sandbox_.heard().size();
        post_to_gui([this] { frame_->commands().run(CommandId::check_updates); });
    }
    // The script the server offers: it writes the marker once it runs.
    std::string installer_script() const {
        return "#!/bin/sh\necho installed > '" + marker() + ".part'\nmv '" + marker() + ".part' '" +
               marker() + "'\n";
    }
    void serve_installer(const std::string& served, const std::string& signed_bytes) {
        server_.put_file(kInstaller, served);
        server_.put_file(kInstaller + ".sig", key_.sign(signed_bytes));
    }
    std::string marker() const { return temp_ / "marker"; }

    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return sandbox_.find(text, mark_) >= 0; };
    }
    std::function<bool()> heard_start(const std::string& prefix) {
        return [this, prefix] { return sandbox_.find_start(prefix, mark_) >= 0; };
    }
    // A key typed into the modal box of type Box, with the pointer on it.
    template <typename Box>
    std::function<void()> press_in(int code) {
        return [this, code] {
            mark_ = sandbox_.heard().size();
            Box* box = open_box<Box>();
            ASSERT_NE(box, nullptr);
            point_at(box, wxPoint(20, 20));
            wxUIActionSimulator().Char(code);
        };
    }
    template <typename Box>
    std::function<bool()> box_open() {
        return [] { return open_box<Box>() != nullptr; };
    }
    std::string transcript() const { return sandbox_.transcript(); }
    size_t requests_for(const std::string& path) const {
        size_t n = 0;
        for (const auto& request : server_.requests())
            if (request.path == "/" + path || request.path == "/" + path + ".sig") ++n;
        return n;
    }
    bool window_gone() const {
        return std::find(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), frame_) ==
               wxTopLevelWindows.end();
    }

    testing::TempFolder temp_;
    Sandbox sandbox_;
    testing::HttpsTestServer server_;
    testing::SigningKey key_{temp_.path()};
    MyFrame* frame_ = nullptr;
    size_t mark_ = 0;
};

TEST_F(UpdateCheckTest, TheSilentCheckOffersANewerVersionAndEscapeDownloadsNothing) {
    server_.put_file(kVersionFile, "1.2\r\n");
    serve_installer(installer_script(), installer_script());
    open_with_silent_check();
    Script script({
        {[&] { return heard(kOffer)() && box_open<SaveQuestionDialog>()(); },
         press_in<SaveQuestionDialog>(WXK_ESCAPE)},
        {heard("Interactive mode"), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(open_box<SaveQuestionDialog>(), nullptr);
    EXPECT_EQ(requests_for(kInstaller), 0u);
    EXPECT_EQ(requests_for(kVersionFile), 1u);
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(window_gone());
}

TEST_F(UpdateCheckTest, YesStartsTheSignedInstallerAndTheApplicationCloses) {
    server_.put_file(kVersionFile, "1.2");
    serve_installer(installer_script(), installer_script());
    open_with_silent_check();
    Script script({
        {[&] { return heard(kOffer)() && box_open<SaveQuestionDialog>()(); },
         press_in<SaveQuestionDialog>(WXK_RETURN)},
        {heard("Installing, please wait."), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done() && window_gone(); }))
        << "step " << script.next() << transcript();
    frame_ = nullptr;
    EXPECT_TRUE(pump_until([&] { return fs::exists(marker()); }));
    EXPECT_EQ(requests_for(kInstaller), 2u);
}

TEST_F(UpdateCheckTest, ATamperedInstallerIsRefusedInTheUpdateBoxAndNothingStarts) {
    server_.put_file(kVersionFile, "1.2");
    std::string tampered = installer_script();
    tampered.insert(tampered.find("echo"), "true\n");
    serve_installer(tampered, installer_script());
    open_with_silent_check();
    Script script({
        {[&] { return heard(kOffer)() && box_open<SaveQuestionDialog>()(); },
         press_in<SaveQuestionDialog>(WXK_RETURN)},
        {heard_start("Update. Error downloading or launching the installer: The installer does "
                     "not match its signature, so it was not started."),
         [] {}},
        {box_open<wxGenericMessageDialog>(), [] {
             wxGenericMessageDialog* box = open_box<wxGenericMessageDialog>();
             EXPECT_EQ(box->GetTitle().utf8_string(), "Update");
             box->EndModal(wxID_OK);
         }},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_GE(sandbox_.find("Installing, please wait."), 0) << transcript();
    served_then_quiet(frame_, 500ms);
    EXPECT_FALSE(window_gone());
    EXPECT_FALSE(fs::exists(marker()));
    // Nothing of the refused download is left behind.
    for (const auto& entry : fs::directory_iterator(temp_.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("vornix-update-", 0), std::string::npos)
            << entry.path();
}

TEST_F(UpdateCheckTest, TheStartUpDialogGivesWayToTheOfferWithoutAModeAnnouncement) {
    server_.put_file(kVersionFile, "1.2");
    server_.put_file("vornix/interpreter/catalog.json",
                     R"([{"name": "Hangman", "author": "", "year": 0, "url": "hangman.txt"}])");
    struct Case {
        const char* startup_action;
        std::function<bool()> dialog_open;
    };
    const Case cases[] = {
        {"menu", box_open<ApplicationMenuDialog>()},
        {"catalog", box_open<ProgramDatabaseDialog>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startup_action);
        fs::remove(sandbox_.transcript_path());
        mark_ = 0;
        bool dialog_seen = false;
        Script script({
            {c.dialog_open, [&] { dialog_seen = true; }},
            {[&] { return heard(kOffer)() && box_open<SaveQuestionDialog>()(); }, [&] {
                 EXPECT_FALSE(c.dialog_open());
                 EXPECT_EQ(parts(frame_)._startup_modal_dlg, nullptr);
                 EXPECT_FALSE(frame_->updates().startup_dialog_ended());
                 EXPECT_FALSE(frame_->updates().offer_waiting());
             }},
            {[] { return true; }, press_in<SaveQuestionDialog>(WXK_ESCAPE)},
            {heard("Interactive mode"), [] {}},
        });
        open_with_silent_check({{"startupaction", c.startup_action}});
        ASSERT_TRUE(pump_until([&] { return script.done(); }))
            << "step " << script.next() << transcript();
        EXPECT_TRUE(dialog_seen);
        // The dialog said nothing of a mode before the offer, and the catalogue nothing of
        // its programs once it had been ended.
        const int offer = sandbox_.find(kOffer);
        for (int i = 0; i < offer; ++i) {
            EXPECT_NE(sandbox_.heard()[i].spoken, "Interactive mode") << transcript();
            EXPECT_NE(sandbox_.heard()[i].spoken, "Editor mode") << transcript();
        }
        close_main_window(frame_);
    }
}

TEST_F(UpdateCheckTest, TheManualCheckSaysTheRunningVersionIsTheLatestThenInteractiveMode) {
    server_.put_file(kVersionFile, "1.1.0\n");
    open();
    frame_->on_set_active_mode(ActiveMode::editor);
    check_for_updates();
    Script script({
        {[&] {
             return heard("You are using the latest version 1.1. Press Enter.")() &&
                    box_open<wxGenericMessageDialog>()();
         },
         [&] {
             wxGenericMessageDialog* box = open_box<wxGenericMessageDialog>();
             EXPECT_EQ(box->GetTitle().utf8_string(), "Update");
             EXPECT_EQ(box->GetMessage().utf8_string(), "You are using the latest version 1.1.");
             box->EndModal(wxID_OK);
         }},
        {heard("Interactive mode"), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(parts(frame_).active_mode, ActiveMode::conversational);
}

// A second Ctrl+U while the first one's answer is on its way adds nothing; once the answer
// has been given, the next one asks again.
TEST_F(UpdateCheckTest, ASecondCheckWhileTheFirstIsAnsweredAddsNothing) {
    server_.put_file(kVersionFile, "1.1");
    open();
    const std::string notice = "You are using the latest version 1.1. Press Enter.";
    auto count_heard = [&] {
        int n = 0;
        for (const Heard& h : sandbox_.heard()) n += h.spoken == notice;
        return n;
    };
    auto answer_notice = [&](int heard_before) {
        Script script({
            {[&] { return count_heard() > heard_before && box_open<wxGenericMessageDialog>()(); },
             [&] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); }},
            {[&] { return open_box<wxGenericMessageDialog>() == nullptr; }, [] {}},
        });
        return pump_until([&] { return script.done(); });
    };
    check_for_updates();
    post_to_gui([this] { frame_->commands().run(CommandId::check_updates); });
    ASSERT_TRUE(answer_notice(0)) << transcript();
    served_then_quiet(frame_, 500ms);
    EXPECT_EQ(count_heard(), 1) << transcript();
    EXPECT_EQ(requests_for(kVersionFile), 1u);
    post_to_gui([this] { frame_->commands().run(CommandId::check_updates); });
    ASSERT_TRUE(answer_notice(1)) << transcript();
    EXPECT_EQ(requests_for(kVersionFile), 2u);
}

TEST_F(UpdateCheckTest, TheManualCheckSpeaksEachFailureInTheUpdateBoxAndKeepsTheMode) {
    struct Case {
        const char* what;
        std::optional<std::string> version_file;  // none: not on the server (404)
        std::string spoken;                       // a prefix
    };
    const Case cases[] = {
        {"no version file", std::nullopt, "Update. Unable to check for updates: HTTP error 404"},
        {"a word instead of a version", "latest",
         "Update. Invalid version number format on the server."},
        {"an empty file", "", "Update. Invalid version number format on the server."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(server_.root() / kVersionFile);
        if (c.version_file) server_.put_file(kVersionFile, *c.version_file);
        fs::remove(sandbox_.transcript_path());
        open();
        frame_->on_set_active_mode(ActiveMode::editor);
        check_for_updates();
        Script script({
            {[&] { return heard_start(c.spoken)() && box_open<wxGenericMessageDialog>()(); },
             [&] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); }},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << transcript();
        served_then_quiet(frame_, 300ms);
        EXPECT_EQ(parts(frame_).active_mode, ActiveMode::editor);
        EXPECT_EQ(sandbox_.find("Interactive mode", mark_), -1) << transcript();
        close_main_window(frame_);
    }
}

TEST_F(UpdateCheckTest, TheManualCheckOffersANewerVersionAtOnce) {
    server_.put_file(kVersionFile, "1.2");
    open();
    check_for_updates();
    Script script({
        {[&] { return heard(kOffer)() && box_open<SaveQuestionDialog>()(); },
         press_in<SaveQuestionDialog>(WXK_ESCAPE)},
        {heard("Interactive mode"), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(sandbox_.find("You are using the latest version 1.1. Press Enter.", mark_), -1);
}

// The Ctrl monitor by itself: a fresh press counts once however long it is held, and a Ctrl
// already down when the monitor starts counts only after it has been released.
TEST(CtrlMonitorTest, CountsFreshPressesOnly) {
    Sandbox sandbox;
    auto* window = new wxFrame(nullptr, wxID_ANY, "monitor");
    window->Show();
    ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen(); }));
    point_at(window);
    wxUIActionSimulator sim;
    int presses = 0;
    {
        CtrlMonitor monitor([&] { ++presses; });
        sim.KeyDown(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return presses == 1; }));
        pump_for(200ms);  // held: still one
        EXPECT_EQ(presses, 1);
        // Each release is waited for until the monitor has seen it: on a loaded machine its
        // looks can be further apart than any fixed pause.
        sim.KeyUp(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return !monitor.sees_ctrl_down(); }));
        sim.KeyDown(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return presses == 2; }));
        // Held while a second monitor starts: not a press of its own.
        int later_presses = 0;
        CtrlMonitor later([&] { ++later_presses; });
        EXPECT_TRUE(later.sees_ctrl_down());
        pump_for(200ms);
        EXPECT_EQ(later_presses, 0);
        sim.KeyUp(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return !monitor.sees_ctrl_down() && !later.sees_ctrl_down(); }));
        sim.KeyDown(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return later_presses == 1 && presses == 3; }));
        sim.KeyUp(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return !monitor.sees_ctrl_down(); }));
        monitor.stop();
        // The monitor still running counts this press: the stopped one had as many looks.
        sim.KeyDown(WXK_CONTROL);
        EXPECT_TRUE(pump_until([&] { return later_presses == 2; }));
        pump_for(100ms);
        sim.KeyUp(WXK_CONTROL);
        EXPECT_EQ(presses, 3) << "a stopped monitor reported a press";
        EXPECT_TRUE(pump_until([&] { return !later.sees_ctrl_down(); }));
    }
    window->Destroy();
    wait_windows_gone();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
