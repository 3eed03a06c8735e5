// The one HTTPS client of the program (libcurl): a GET or a form POST, with the server's
// certificate always verified, a time-out, a cap on the size of every response and no
// redirect that leaves HTTPS. A status of 400 or more is an error carrying the status and
// its reason. Error texts are translated and may be spoken as they are.
//
// Trust: the system's certificate authorities, or only the one in the file named by the
// environment variable VORNIX_CA_FILE when it is set (tests trust their own server so).
//
// Threads: `https_fetch` blocks and may run on any thread but the GUI thread;
// `https_fetch_async` returns at once and runs the transfer on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vornix {

// What a response is; each kind has its own size cap (https_size_cap).
enum class ResponseKind {
    catalogue,  // 8 MiB
    program,    // 1 MiB
    text,       // 4 MiB: instructions, version files, small answers
    installer,  // 256 MiB
};

std::size_t https_size_cap(ResponseKind kind);

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpsRequest {
    std::string url;  // must begin with "https://" (in any letter case)
    ResponseKind kind = ResponseKind::text;
    // Set: a POST of these fields, URL-encoded (application/x-www-form-urlencoded).
    std::optional<FormFields> form;
    // Set (in place of `form`): a POST of this body byte for byte, already form-encoded by
    // the caller, whose encoding may differ from curl's (a blank as "+", say).
    std::optional<std::string> encoded_form;
    // The longest the whole transfer may take, and the connection alone.
    std::chrono::milliseconds timeout{15000};
    std::chrono::milliseconds connect_timeout{10000};
    // Overrides the kind's cap when set.
    std::optional<std::size_t> max_bytes;
    // Set: the transfer stops with an error soon after this turns true (an owner that is
    // closing). It must outlive the transfer.
    const std::atomic<bool>* cancelled = nullptr;
};

struct HttpsResponse {
    long status = 0;    // the HTTP status of the last response; 0 when none came
    std::string body;   // the bytes of the body; empty after an error
    std::string error;  // empty on success; else the translated reason of the failure
    bool ok() const { return error.empty(); }
};

// Performs the request and waits for it. Never throws: every failure (an address that is
// not HTTPS, no connection, a certificate that is not trusted, the time-out, a response over
// the cap, a redirect away from HTTPS, a status of 400 or more) is a response with `error`.
HttpsResponse https_fetch(const HttpsRequest& request);

// Runs https_fetch on a thread of its own and posts `completion` with the response to the
// GUI thread (common/gui_post.h; without a poster it runs on that thread). A completion
// that may outlive its window holds an alive token. Transfers still running when the
// program ends are cut short and their completions dropped.
void https_fetch_async(HttpsRequest request, std::function<void(HttpsResponse)> completion);

// Cuts every running asynchronous transfer short and waits for their threads; their
// completions are not posted. Called once as the application closes.
void stop_https_transfers();

}  // namespace vornix
