// Usage events of the real main window under Xvfb against the local HTTPS test server: the
// start's event and a catalogue download's event arrive with their exact bodies when the
// settings allow them, and a start with the update check and the usage events off, as every
// test's sandbox has it, makes no request at all.
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/my_frame.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "dialogs/program_database_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
#include "tests/support/https_test_server.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

const char kTrackPath[] = "/vornix/interpreter/analytics/track.php";

class UsageEventsTest : public ::testing::Test {
protected:
    void TearDown() override { close_main_window(frame_); }
    // A start over the sandbox's settings with `members` over them, against the server;
    // `observed` learns of each usage event the window asks for.
    void open(const nlohmann::json& members) {
        server_.use_in_this_process();
        sandbox_->write_settings(members);
        set_language("en");
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        // Before the window's first timer can fire.
        frame_->updates().set_usage_observer([this](const std::string& action, bool started) {
            observed_.push_back({action, started});
        });
    }
    std::optional<bool> started(const std::string& action) const {
        for (const auto& [name, was_started] : observed_)
            if (name == action) return was_started;
        return std::nullopt;
    }
    // The bodies of the usage events the server has received, in order.
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        for (const auto& request : server_.requests())
            if (request.method == "POST" && request.path == kTrackPath) out.push_back(request.body);
        return out;
    }
    bool received(const std::string& body) const {
        for (const std::string& b : bodies())
            if (b == body) return true;
        return false;
    }
    std::string transcript() const { return sandbox_->transcript(); }

    testing::HttpsTestServer server_;
    // A fresh one for each start of a test (its settings, its transcript).
    std::unique_ptr<Sandbox> sandbox_ = std::make_unique<Sandbox>();
    MyFrame* frame_ = nullptr;
    std::vector<std::pair<std::string, bool>> observed_;
};

TEST_F(UsageEventsTest, AStartReportsItselfOnlyWhenTheSettingsAllowIt) {
    for (const bool collect : {true, false}) {
        SCOPED_TRACE(collect);
        sandbox_ = std::make_unique<Sandbox>();
        observed_.clear();
        const std::size_t before = server_.requests().size();
        open({{"collect_analytics", collect}, {"user_id", "test-user-1"}});
        ASSERT_TRUE(pump_until([&] { return started("app_start").has_value(); }));
        EXPECT_EQ(*started("app_start"), collect);
        if (collect) {
            ASSERT_TRUE(pump_until([&] { return server_.requests().size() > before; }));
            EXPECT_EQ(bodies().back(), "action=app_start&data=1.1&uuid=test-user-1");
        }
        // The start has settled: its timers have fired (the usage event comes last, two
        // seconds in), and whatever they started has had its time. Nothing else reached
        // the server: with the sandbox's settings, no request at all.
        ASSERT_TRUE(sandbox_->wait_heard(get_app_name() + "\nReady"));
        served_then_quiet(frame_, 1500ms);
        EXPECT_EQ(server_.requests().size(), before + (collect ? 1 : 0));
        TearDown();
    }
}

TEST_F(UsageEventsTest, AReportThatFailsIsNeitherHeardNorShown) {
    open({{"collect_analytics", true}});
    // No server answers there: the report fails at once.
    setenv("VORNIX_SERVER", "https://127.0.0.1:9", 1);
    ASSERT_TRUE(pump_until([&] { return started("app_start").has_value(); }));
    EXPECT_EQ(*started("app_start"), true);
    ASSERT_TRUE(sandbox_->wait_heard(get_app_name() + "\nReady"));
    served_then_quiet(frame_, 1500ms);
    // The start's announcement is all that is heard.
    EXPECT_EQ(transcript(), "[" + get_app_name() + "\nReady]");
    EXPECT_EQ(open_box<wxDialog>(), nullptr);
    EXPECT_TRUE(frame_->IsEnabled());
}

TEST_F(UsageEventsTest, ADownloadFromTheCatalogueReportsItsAddressFormEncoded) {
    server_.put_file("vornix/interpreter/catalog.json",
                     R"([{"name": "Žába", "author": "Eva", "year": 1990, "url": "hry/Žába a.bas"}])");
    std::ifstream fixture(std::string(VORNIX_TEST_DATA_DIR) + "/bas/program.bas", std::ios::binary);
    server_.put_file("vornix/interpreter/programs/hry/Žába a.bas",
                     std::string(std::istreambuf_iterator<char>(fixture), {}));
    open({{"collect_analytics", true}, {"user_id", "test-user-2"}});
    ASSERT_TRUE(sandbox_->wait_heard(get_app_name() + "\nReady")) << transcript();
    post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); });
    Script script({
        {[&] { return sandbox_->find("Žába, Eva, 1990") >= 0; },
         [&] {
             auto* catalogue = dynamic_cast<ProgramDatabaseDialog*>(parts(frame_)._startup_modal_dlg);
             ASSERT_NE(catalogue, nullptr);
             point_at(catalogue, wxPoint(80, 60));
             wxUIActionSimulator().Char(WXK_RETURN);
         }},
        {[&] { return sandbox_->find("Program loaded from catalog successfully.") >= 0; }, [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(started("play_game"), true);
    EXPECT_TRUE(pump_until([&] {
        return received("action=play_game&data=hry%2F%C5%BD%C3%A1ba+a.bas&uuid=test-user-2");
    })) << ::testing::PrintToString(bodies());
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
