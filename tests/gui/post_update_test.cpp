// The first start after an update, with the real main window under Xvfb: the notice is
// spoken, then shown with the window disabled, its marker is cleared once it has been closed
// and the start-up screen opens after it.
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/my_frame.h"
#include "app/settings.h"
#include "common/language.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/update_notice_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
#include "tests/support/https_test_server.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

const std::string kNotice =
    "The application has been successfully updated to version 1.1. Press Enter.";

class PostUpdateTest : public ::testing::Test {
protected:
    void TearDown() override { close_main_window(frame_); }
    std::filesystem::path settings_path() const { return sandbox_->settings_path(); }
    void write_settings(const nlohmann::json& members) const { sandbox_->write_settings(members); }
    nlohmann::json saved_settings() const {
        std::ifstream in(settings_path());
        return nlohmann::json::parse(in, nullptr, false);
    }
    void open(bool post_update_focus) {
        set_language("en");
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), post_update_focus);
    }
    std::string transcript() const { return sandbox_->transcript(); }
    static UpdateNoticeDialog* notice_box() { return open_box<UpdateNoticeDialog>(); }

    // A fresh one for each start of a test (its settings, its transcript).
    std::unique_ptr<Sandbox> sandbox_ = std::make_unique<Sandbox>();
    MyFrame* frame_ = nullptr;
};

// A stored older version marks this start as the first after an update, whatever opens next.
TEST_F(PostUpdateTest, TheNoticeIsHeardThenShownAndTheStartupScreenComesAfterIt) {
    struct Case {
        const char* startup_action;
        bool post_update_focus;
        const char* screen_heard;  // what the start-up screen says once it is up; none: no screen
    };
    const Case cases[] = {{"conversational", true, nullptr},
                          {"menu", false, "Main menu. File, Submenu"},
                          {"catalog", false, "Catalog is empty"}};
    // The catalogue's server, with nothing in its catalogue.
    testing::HttpsTestServer server;
    server.put_file("vornix/interpreter/catalog.json", "[]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startup_action);
        sandbox_ = std::make_unique<Sandbox>();
        server.use_in_this_process();
        write_settings({{"startupaction", c.startup_action}, {"last_run_version", "1.0"}});

        bool window_disabled = false;
        bool marker_kept_while_shown = false;
        bool ok_is_default = false;
        bool startup_screen_after_notice = false;
        bool marker_cleared_before_screen = false;
        auto startup_screen = [&]() -> wxDialog* {
            if (!frame_) return nullptr;
            if (auto* menu = dynamic_cast<ApplicationMenuDialog*>(parts(frame_)._startup_modal_dlg))
                return menu;
            return dynamic_cast<ProgramDatabaseDialog*>(parts(frame_)._startup_modal_dlg);
        };
        const bool screen_expected = c.screen_heard != nullptr;
        Script script({
            // The box appears once its text has been heard whole.
            {[&] { return notice_box() && sandbox_->find(kNotice) >= 0; },
             [&] {
                 UpdateNoticeDialog* box = notice_box();
                 window_disabled = !frame_->IsEnabled();
                 marker_kept_while_shown = saved_settings().value("first_run_after_update", false);
                 auto* ok = dynamic_cast<wxButton*>(box->FindWindow(wxID_OK));
                 ok_is_default = ok && box->GetDefaultItem() == ok;
                 point_at(box, wxPoint(20, 20));
                 wxUIActionSimulator().Char(WXK_RETURN);
             }},
            {[&] { return !screen_expected || (startup_screen() && sandbox_->find(c.screen_heard) >= 0); },
             [&] {
                 if (!screen_expected) return;
                 startup_screen_after_notice = notice_box() == nullptr;
                 marker_cleared_before_screen =
                     !saved_settings().value("first_run_after_update", true);
                 startup_screen()->EndModal(wxID_CANCEL);
             }},
        });
        open(c.post_update_focus);
        ASSERT_TRUE(pump_until([&] { return script.done() && !notice_box(); }))
            << "step " << script.next() << transcript();
        EXPECT_TRUE(window_disabled);
        EXPECT_TRUE(marker_kept_while_shown);
        EXPECT_TRUE(ok_is_default);
        EXPECT_TRUE(pump_until([&] { return frame_->IsEnabled(); }));
        if (screen_expected) {
            EXPECT_TRUE(startup_screen_after_notice);
            EXPECT_TRUE(marker_cleared_before_screen);
        }
        // Interactive mode follows, after the notice.
        ASSERT_TRUE(pump_until([&] { return sandbox_->find("Interactive mode") >= 0; })) << transcript();
        EXPECT_LT(sandbox_->find(kNotice), sandbox_->find("Interactive mode")) << transcript();
        EXPECT_FALSE(sandbox_->heard()[sandbox_->find(kNotice)].interrupted);
        const nlohmann::json saved = saved_settings();
        EXPECT_EQ(saved.value("first_run_after_update", true), false);
        EXPECT_EQ(saved.value("last_run_version", ""), "1.1");
        // After the installer's restart and before a start-up screen, the start says neither
        // the name nor "Ready".
        served_then_quiet(frame_, 1s);
        EXPECT_EQ(transcript().find(get_app_name()), std::string::npos) << transcript();
        TearDown();
    }
}

TEST_F(PostUpdateTest, TheStartupAnnouncementDoesNotCutTheNoticeShort) {
    // Without the restart's flag the name and "Ready" are announced while the notice speaks.
    write_settings({{"last_run_version", "1.0"}});
    Script script({
        {[&] { return notice_box() && sandbox_->find(kNotice) >= 0; },
         [&] { notice_box()->EndModal(wxID_OK); }},
    });
    open(false);
    ASSERT_TRUE(pump_until([&] { return script.done() && !notice_box(); })) << transcript();
    ASSERT_TRUE(pump_until([&] { return sandbox_->find("Interactive mode") >= 0; })) << transcript();
    EXPECT_FALSE(sandbox_->heard()[sandbox_->find(kNotice)].interrupted) << transcript();
    // Interactive mode works afterwards: a command is answered.
    point_at(parts(frame_).input_field);
    wxUIActionSimulator().MouseClick();
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    const size_t mark = sandbox_->heard().size();
    wxUIActionSimulator().Text("PRINT 6*7");
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->GetValue().utf8_string() == "PRINT 6*7"; }));
    wxUIActionSimulator().Char(WXK_RETURN);
    EXPECT_TRUE(pump_until([&] { return sandbox_->find("42", mark) >= 0; })) << transcript();
}

TEST_F(PostUpdateTest, ARestartWithoutANewVersionIsAnOrdinaryStart) {
    // The installer put the same version in again: no notice, and the start is heard.
    write_settings({{"last_run_version", "1.1"}});
    open(true);
    ASSERT_TRUE(sandbox_->wait_heard(get_app_name() + "\nReady")) << transcript();
    EXPECT_EQ(transcript().find("updated"), std::string::npos) << transcript();
    EXPECT_EQ(notice_box(), nullptr);
    EXPECT_TRUE(frame_->IsEnabled());
}

TEST_F(PostUpdateTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheStartGoesOn) {
    write_settings({{"last_run_version", "1.0"}});
    bool error_box_seen = false;
    Script script({
        {[&] { return notice_box() && sandbox_->find(kNotice) >= 0; },
         [&] {
             // The file's place is taken by a folder: no file can be renamed over it.
             std::filesystem::remove(settings_path());
             std::filesystem::create_directory(settings_path());
             notice_box()->EndModal(wxID_OK);
         }},
        {[&] { return open_box<wxGenericMessageDialog>() != nullptr; },
         [&] {
             error_box_seen = true;
             open_box<wxGenericMessageDialog>()->EndModal(wxID_OK);
         }},
    });
    open(true);
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_TRUE(error_box_seen);
    EXPECT_TRUE(pump_until([&] { return sandbox_->find("Interactive mode") >= 0; })) << transcript();
    EXPECT_TRUE(frame_->IsEnabled());
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
