/*
 * Runs the HTTPS client against a local test server and checks what comes back: body, status and
 * error text. The suite shares one server, whose log of received requests shows what was really
 * asked or posted. Failures are expected to leave a fixed error text, and where the body is
 * checked it is empty. The asynchronous tests replace the GUI poster with a queue, so that the
 * test itself decides when a completion runs.
 */
#include "net/https_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "common/gui_post.h"
#include "tests/support/https_test_server.h"

namespace vornix {
namespace {

using std::chrono::milliseconds;
using testing::HttpsTestServer;

// The server is started once for the suite, so its request log grows from test to test. Tests
// therefore look at the last entry or at the growth of the log, not at absolute counts.
class HttpsClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = new HttpsTestServer();
        // The length is given because the text holds a zero byte: 4 letters, CR, LF and 3 more
        // bytes make 9. Without it the string would end before the zero, after 7 bytes.
        server_->put_file("files/hello.txt", std::string("Ahoj\r\n\x8A\x00\xff", 9));
        server_->put_file("files/thousand.bin", std::string(1000, 'z'));
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    // Runs before each test and so restores the trust that the certificate test switches off in
    // this process.
    void SetUp() override { server_->use_in_this_process(); }

    // Without a cap, max_bytes stays unset and the limit of the request's kind applies.
    static HttpsResponse get(const std::string& path, std::optional<std::size_t> cap = {}) {
        HttpsRequest request;
        request.url = server_->url(path);
        request.max_bytes = cap;
        return https_fetch(request);
    }

    static HttpsTestServer* server_;
};
HttpsTestServer* HttpsClient::server_ = nullptr;

TEST_F(HttpsClient, GetGivesTheBodyByteForByte) {
    const HttpsResponse response = get("/files/hello.txt");
    EXPECT_TRUE(response.ok()) << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, std::string("Ahoj\r\n\x8A\x00\xff", 9));
}

TEST_F(HttpsClient, AStatusOf400OrMoreIsAnErrorWithItsReason) {
    const struct {
        const char* path;
        long status;
        const char* error;
    } cases[] = {
        {"/files/missing.txt", 404, "HTTP error 404: File not found"},
        {"/status/400", 400, "HTTP error 400: Bad Request"},
        {"/status/403", 403, "HTTP error 403: Forbidden"},
        {"/status/500", 500, "HTTP error 500: Internal Server Error"},
        {"/status/503", 503, "HTTP error 503: Service Unavailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const HttpsResponse response = get(c.path);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.error, c.error);
        EXPECT_TRUE(response.body.empty()) << "an error page is never taken for the file";
    }
    // A status below 400 other than 200 is a success too, even one that by definition has no body.
    EXPECT_TRUE(get("/status/204").ok());
}

TEST_F(HttpsClient, ACertificateTheClientDoesNotTrustIsRefused) {
    // With false the server still runs, but this process does not trust its certificate. The fetch
    // must then fail before any of the file is handed over.
    server_->use_in_this_process(false);
    const HttpsResponse response = get("/files/hello.txt");
    EXPECT_EQ(response.error, "The server's certificate is not trusted.");
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpsClient, OnlyHttpsAddressesAreFetched) {
    // Takes the port with its colon from the end of the address; a search from the front would
    // find the colon after "https".
    const std::string port = server_->base_address().substr(server_->base_address().rfind(':'));
    for (const std::string& url : {"http://127.0.0.1" + port + "/files/hello.txt",
                                  "ftp://127.0.0.1" + port + "/x", "127.0.0.1" + port + "/x",
                                  std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        HttpsRequest request;
        request.url = url;
        const HttpsResponse response = https_fetch(request);
        EXPECT_EQ(response.error, "The address is not an HTTPS address.");
        // Status 0 means that no HTTP answer was received: the address is refused by its scheme.
        EXPECT_EQ(response.status, 0);
    }
    HttpsRequest capitals;
    // substr(5) cuts off "https" and leaves "://" with the rest, so the address differs in the
    // case of its scheme alone, which must not matter.
    capitals.url = "HTTPS" + server_->url("/files/hello.txt").substr(5);
    EXPECT_TRUE(https_fetch(capitals).ok());
}

TEST_F(HttpsClient, RedirectsAreFollowedOnlyToHttps) {
    const HttpsResponse followed = get("/redirect?to=" + server_->url("/files/hello.txt"));
    EXPECT_TRUE(followed.ok()) << followed.error;
    EXPECT_EQ(followed.body.substr(0, 4), "Ahoj");

    const std::string plain = "http" + server_->url("/files/hello.txt").substr(5);
    // The redirect itself is one request, hence before + 1 below.
    const std::size_t before = server_->requests().size();
    const HttpsResponse refused = get("/redirect?to=" + plain);
    EXPECT_EQ(refused.error, "The server redirected to an address that is not HTTPS.");
    EXPECT_TRUE(refused.body.empty());
    EXPECT_EQ(server_->requests().size(), before + 1) << "the plain address is never asked";
}

// The cap is inclusive: 1000 bytes pass a cap of 1000 and fail one of 999. A declared length can
// be compared before the body is read, while a chunked answer declares none and its bytes have to
// be counted as they arrive, so both ways are tried.
TEST_F(HttpsClient, AResponseOverItsCapIsAnErrorNeverATruncatedBody) {
    const struct {
        std::string path;
        std::size_t cap;
        bool ok;
    } cases[] = {
        {"/files/thousand.bin", 1000, true},
        {"/files/thousand.bin", 999, false},
        {"/bytes?count=5000", 4999, false},             // declared length over the cap
        {"/bytes?count=200000&chunked=1", 100000, false},  // no length declared
        {"/bytes?count=200000&chunked=1", 200000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " cap " + std::to_string(c.cap));
        const HttpsResponse response = get(c.path, c.cap);
        EXPECT_EQ(response.ok(), c.ok) << response.error;
        if (!c.ok) {
            EXPECT_EQ(response.error, "The answer of the server is too large.");
            EXPECT_TRUE(response.body.empty());
        }
    }
}

TEST_F(HttpsClient, EachKindHasItsCap) {
    constexpr std::size_t MiB = 1024 * 1024;
    EXPECT_EQ(https_size_cap(ResponseKind::catalogue), 8 * MiB);
    EXPECT_EQ(https_size_cap(ResponseKind::program), 1 * MiB);
    EXPECT_EQ(https_size_cap(ResponseKind::text), 4 * MiB);
    EXPECT_EQ(https_size_cap(ResponseKind::installer), 256 * MiB);

    HttpsRequest request;
    // One byte over 1 MiB, which is 1048577 bytes: too much for a program but well under the 4 MiB
    // of a text. The same request is sent twice with just the kind changed, and max_bytes stays
    // unset so that the kind decides.
    request.url = server_->url("/bytes?count=" + std::to_string(MiB + 1) + "&chunked=1");
    request.kind = ResponseKind::program;
    EXPECT_EQ(https_fetch(request).error, "The answer of the server is too large.");
    request.kind = ResponseKind::text;
    EXPECT_TRUE(https_fetch(request).ok());
}

TEST_F(HttpsClient, AServerThatDoesNotAnswerInTimeIsAnError) {
    HttpsRequest request;
    request.url = server_->url("/slow?seconds=30");
    // The server's delay of 30 s is a hundred times this timeout, so even on a slow machine the
    // answer cannot come first.
    request.timeout = milliseconds(300);
    const HttpsResponse response = https_fetch(request);
    EXPECT_EQ(response.error, "The server did not answer in time.");
}

TEST_F(HttpsClient, AFormIsPostedUrlEncoded) {
    HttpsRequest request;
    request.url = server_->url("/vornix/interpreter/analytics/track.php");
    request.form = FormFields{{"event", "start"}, {"name", "Jan Novák"}, {"x", "&=+"}};
    const HttpsResponse response = https_fetch(request);
    ASSERT_TRUE(response.ok()) << response.error;
    // The server answers with the form it received. The fields keep their order, the blank becomes
    // %20 and "á" its two UTF-8 bytes, %C3%A1. The "&", "=" and "+" inside a value are escaped, as
    // otherwise they would be read as separators or a blank.
    EXPECT_EQ(response.body, "event=start&name=Jan%20Nov%C3%A1k&x=%26%3D%2B");
    const auto requests = server_->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().path, "/vornix/interpreter/analytics/track.php");
}

TEST_F(HttpsClient, AnEncodedFormIsPostedByteForByte) {
    // curl would write a blank as %20; this body's "+" and its escapes must arrive untouched.
    const std::string body = "action=play_game&data=hry%2F%C5%BD%C3%A1ba+a.bas&uuid=u+1";
    HttpsRequest request;
    request.url = server_->url("/vornix/interpreter/analytics/track.php");
    // Unlike form, this text is sent as it stands. Encoding it again would turn %2F into %252F.
    request.encoded_form = body;
    const HttpsResponse response = https_fetch(request);
    ASSERT_TRUE(response.ok()) << response.error;
    const auto requests = server_->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().body, body);
}

// Calls posted to the "GUI thread": kept until the test runs them.
class PostedCalls {
public:
    // The poster may be called from a transfer's thread while the test waits on its own, so the
    // queue is guarded by the mutex and a new call wakes the waiter.
    PostedCalls() {
        set_gui_poster([this](GuiCall call) {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            cv_.notify_all();
        });
    }
    // The poster holds a pointer to this object and must be taken away before the queue is
    // destroyed.
    ~PostedCalls() { set_gui_poster({}); }
    // Runs the next posted call; false when none came within the hang guard.
    bool run_next(std::chrono::seconds guard = std::chrono::seconds(60)) {
        std::unique_lock lock(mutex_);
        // The condition is tested before waiting, so a call posted before run_next was entered is
        // not missed.
        if (!cv_.wait_for(lock, guard, [&] { return !calls_.empty(); })) return false;
        GuiCall call = std::move(calls_.front());
        calls_.pop_front();
        // The call runs without the lock, since it may post another call, which would block on the
        // same mutex.
        lock.unlock();
        call();
        return true;
    }
    std::size_t pending() {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<GuiCall> calls_;
};

TEST_F(HttpsClient, AnAsynchronousFetchPostsItsCompletion) {
    PostedCalls posted;
    std::optional<HttpsResponse> got;
    HttpsRequest request;
    request.url = server_->url("/files/hello.txt");
    // The completion runs inside run_next on the test's thread, so got needs no lock. It is
    // captured by reference and has to outlive the call.
    https_fetch_async(request, [&](HttpsResponse response) { got = std::move(response); });
    ASSERT_TRUE(posted.run_next());
    ASSERT_TRUE(got.has_value());
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->body.substr(0, 4), "Ahoj");
}

TEST_F(HttpsClient, StoppingCutsRunningTransfersAndDropsTheirCompletions) {
    PostedCalls posted;
    bool completed = false;
    HttpsRequest request;
    request.url = server_->url("/slow?seconds=60");
    // Longer than the server's 60 s delay, so the client's own timeout cannot be what ends the
    // transfer.
    request.timeout = std::chrono::minutes(5);
    https_fetch_async(request, [&](HttpsResponse) { completed = true; });
    // Wait until the server has the request, so the transfer is really running.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto asked = [&] {
        for (const auto& r : server_->requests()) {
            if (r.path == "/slow?seconds=60") return true;
        }
        return false;
    };
    while (!asked() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(asked());
    stop_https_transfers();
    // Checked right after the stop returns, with no waiting: a completion queued later would refer
    // to locals of a test that has ended.
    EXPECT_EQ(posted.pending(), 0u);
    EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace vornix
