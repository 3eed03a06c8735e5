// Usage events against the local HTTPS test server: the body the server receives, the
// setting that turns them off, and the copies of the settings a report is sent with.
#include "app/usage_events.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/usage_event.h"
#include "tests/support/https_test_server.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;
using testing::HttpsTestServer;
using testing::RecordedRequest;

// Only a guard against a hang, generous for a machine whose every core is busy.
constexpr auto kHangGuard = 30s;

class UsageEvents : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new HttpsTestServer(); }
    static void TearDownTestSuite() {
        stop_https_transfers();
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        server_->use_in_this_process();
        seen_ = server_->requests().size();
    }

    // The requests that arrived during this test, once there are `count` of them.
    static std::vector<RecordedRequest> wait_for_requests(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (true) {
            auto all = server_->requests();
            if (all.size() >= seen_ + count || std::chrono::steady_clock::now() > deadline)
                return {all.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, all.size())),
                        all.end()};
            std::this_thread::sleep_for(10ms);
        }
    }

    static Settings settings_with(bool collect, std::optional<std::string> user_id) {
        Settings settings = Settings::object();
        write_setting(settings, setting::collect_analytics, collect);
        if (user_id) write_setting(settings, setting::user_id, *user_id);
        return settings;
    }

    static inline HttpsTestServer* server_ = nullptr;
    static inline std::size_t seen_ = 0;
};

TEST_F(UsageEvents, TheServerReceivesTheBodyAsBuilt) {
    struct Case {
        const char* action;
        const char* data;
        std::optional<std::string> user_id;
        const char* body;
    };
    const Case cases[] = {
        // A catalogue address with a folder, a blank and Czech letters.
        {"play_game", "hry/Žába a.bas", "7d1f0c52-3b8e-4f6a-9c2d-5e4b3a291807",
         "action=play_game&data=hry%2F%C5%BD%C3%A1ba+a.bas&uuid=7d1f0c52-3b8e-4f6a-9c2d-5e4b3a291807"},
        {"app_start", "1.1", "u", "action=app_start&data=1.1&uuid=u"},
        // Settings without a user id.
        {"app_start", "1.1", std::nullopt, "action=app_start&data=1.1&uuid=unknown"},
        // What the form syntax itself uses is escaped, a "+" too.
        {"play_game", "a&b=c+d%", "x y", "action=play_game&data=a%26b%3Dc%2Bd%25&uuid=x+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        SetUp();
        ASSERT_TRUE(send_usage_event(settings_with(true, c.user_id), c.action, c.data));
        const auto requests = wait_for_requests(1);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].path, USAGE_EVENT_PATH);
        EXPECT_EQ(requests[0].body, c.body);
    }
}

TEST_F(UsageEvents, NothingIsSentWhileCollectionIsOff) {
    const Settings off = settings_with(false, "u");
    EXPECT_FALSE(usage_event_request(off, "app_start", "1.1"));
    EXPECT_FALSE(send_usage_event(off, "app_start", "1.1"));
    EXPECT_FALSE(send_usage_event(off, "play_game", "hra.bas"));
    // An event sent afterwards is the only one the server ever sees: the refused ones
    // started no transfer at all.
    ASSERT_TRUE(send_usage_event(settings_with(true, "u"), "app_start", "after"));
    const auto requests = wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "action=app_start&data=after&uuid=u");
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(server_->requests().size(), seen_ + 1);
}

TEST_F(UsageEvents, AReportKeepsTheSettingsOfItsStart) {
    Settings settings = settings_with(true, "first");
    const std::optional<HttpsRequest> request = usage_event_request(settings, "app_start", "1.1");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->url, server_->url(USAGE_EVENT_PATH));
    EXPECT_EQ(request->timeout, USAGE_EVENT_TIMEOUT);
    EXPECT_LE(request->connect_timeout, USAGE_EVENT_TIMEOUT);
    EXPECT_EQ(USAGE_EVENT_TIMEOUT, 3000ms);

    // Changed while the report is on its way: the report goes out as it was asked for.
    ASSERT_TRUE(send_usage_event(settings, "app_start", "1.1"));
    write_setting(settings, setting::user_id, std::optional<std::string>("second"));
    write_setting(settings, setting::collect_analytics, false);
    const auto requests = wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, "action=app_start&data=1.1&uuid=first");
}

}  // namespace
}  // namespace vornix
