#include "net/https_client.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"

namespace vornix {

namespace {

constexpr std::size_t MIB = 1024 * 1024;

// curl may be set up only once per process, before its first handle.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool starts_with_https(const std::string& url) {
    static const std::string scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != scheme[i]) return false;
    }
    return true;
}

// What one transfer gathers while curl runs it.
struct Transfer {
    std::string body;
    std::size_t cap = 0;
    bool over_cap = false;
    std::string reason;  // the reason phrase of the last status line
    const std::atomic<bool>* cancelled = nullptr;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->cap) {
        t->over_cap = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    // "HTTP/1.1 404 Not Found": each response of a redirect chain starts a new status line.
    if (line.rfind("HTTP/", 0) == 0) {
        t->reason.clear();
        const auto first = line.find(' ');
        const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second != std::string::npos) {
            t->reason = line.substr(second + 1);
            while (!t->reason.empty() && (t->reason.back() == '\r' || t->reason.back() == '\n'))
                t->reason.pop_back();
        }
    }
    return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancelled && t->cancelled->load() ? 1 : 0;
}

// The translated reason of a failed transfer.
std::string describe_failure(CURLcode code, long redirects) {
    struct Row {
        CURLcode code;
        const char* message;
    };
    static const Row ROWS[] = {
        {CURLE_COULDNT_RESOLVE_HOST, N_("The server could not be found.")},
        {CURLE_COULDNT_CONNECT, N_("Could not connect to the server.")},
        {CURLE_OPERATION_TIMEDOUT, N_("The server did not answer in time.")},
        {CURLE_PEER_FAILED_VERIFICATION, N_("The server's certificate is not trusted.")},
        {CURLE_SSL_CACERT_BADFILE, N_("The server's certificate is not trusted.")},
        {CURLE_SSL_ISSUER_ERROR, N_("The server's certificate is not trusted.")},
        {CURLE_SSL_CONNECT_ERROR, N_("The secure connection to the server failed.")},
        {CURLE_TOO_MANY_REDIRECTS, N_("The server redirected too many times.")},
        {CURLE_FILESIZE_EXCEEDED, N_("The answer of the server is too large.")},
        {CURLE_RECV_ERROR, N_("The connection to the server was broken.")},
        {CURLE_SEND_ERROR, N_("The connection to the server was broken.")},
        {CURLE_PARTIAL_FILE, N_("The connection to the server was broken.")},
        {CURLE_GOT_NOTHING, N_("The connection to the server was broken.")},
        {CURLE_ABORTED_BY_CALLBACK, N_("The transfer was stopped.")},
    };
    // With only HTTPS allowed, a redirect to any other scheme ends as an unsupported one.
    if (code == CURLE_UNSUPPORTED_PROTOCOL && redirects > 0)
        return _("The server redirected to an address that is not HTTPS.");
    for (const Row& row : ROWS) {
        if (row.code == code) return _(row.message);
    }
    return format_message(_("The network transfer failed (error %s)."),
                          {std::to_string(static_cast<int>(code))});
}

std::string encode_form(CURL* curl, const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        char* n = curl_easy_escape(curl, name.data(), static_cast<int>(name.size()));
        char* v = curl_easy_escape(curl, value.data(), static_cast<int>(value.size()));
        if (!out.empty()) out += '&';
        if (n) out += n;
        out += '=';
        if (v) out += v;
        curl_free(n);
        curl_free(v);
    }
    return out;
}

HttpsResponse fetch(const HttpsRequest& request, const std::atomic<bool>* cancelled) {
    HttpsResponse response;
    if (!starts_with_https(request.url)) {
        response.error = _("The address is not an HTTPS address.");
        return response;
    }
    init_curl_once();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        response.error = format_message(_("The network transfer failed (error %s)."),
                                        {std::to_string(static_cast<int>(CURLE_FAILED_INIT))});
        return response;
    }
    CURL* h = curl.get();
    Transfer transfer;
    transfer.cap = request.max_bytes.value_or(https_size_cap(request.kind));
    transfer.cancelled = cancelled;
    char curl_error[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed only to HTTPS addresses.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* ca = std::getenv("VORNIX_CA_FILE"); ca && *ca) {
        curl_easy_setopt(h, CURLOPT_CAINFO, ca);
        curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
    }
    // No signals: the transfer runs on a worker thread, and a resolver's alarm would reach
    // the whole process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connect_timeout.count()));
    // A server that declares a longer body is refused before it is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.cap));
    curl_easy_setopt(h, CURLOPT_USERAGENT, "VornixBasic");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_error);
    std::string form;
    if (request.encoded_form || request.form) {
        form = request.encoded_form ? *request.encoded_form : encode_form(h, *request.form);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, form.c_str());
    }

    const CURLcode code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    if (transfer.over_cap) {
        response.error = _("The answer of the server is too large.");
    } else if (code != CURLE_OK) {
        response.error = describe_failure(code, redirects);
    } else if (response.status >= 400) {
        const std::string status = std::to_string(response.status);
        response.error = transfer.reason.empty()
                             ? format_message(_("HTTP error %s"), {status})
                             : format_message(_("HTTP error %s: %s"), {status, transfer.reason});
    } else {
        response.body = std::move(transfer.body);
    }
    return response;
}

// The threads of the asynchronous transfers, so that closing can cut them short and wait.
class TransferThreads {
public:
    ~TransferThreads() { stop_all(); }

    void start(HttpsRequest request, std::function<void(HttpsResponse)> completion) {
        std::lock_guard lock(mutex_);
        reap_finished();
        auto entry = std::make_shared<Entry>();
        entries_.push_back(entry);
        entry->thread = std::thread([entry, request = std::move(request),
                                     completion = std::move(completion)]() mutable {
            try {
                HttpsResponse response = fetch(request, &entry->cancelled);
                if (!entry->cancelled.load() && completion) {
                    post_to_gui([completion = std::move(completion),
                                 response = std::move(response)]() { completion(response); });
                }
            } catch (...) {
                // A failed allocation or a failed post: the completion is dropped.
            }
            entry->finished.store(true);
        });
    }

    void stop_all() {
        std::list<std::shared_ptr<Entry>> running;
        {
            std::lock_guard lock(mutex_);
            running.swap(entries_);
        }
        for (auto& entry : running) entry->cancelled.store(true);
        for (auto& entry : running) {
            if (entry->thread.joinable()) entry->thread.join();
        }
    }

private:
    struct Entry {
        std::thread thread;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
    };

    void reap_finished() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            if ((*it)->finished.load()) {
                (*it)->thread.join();
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::mutex mutex_;
    std::list<std::shared_ptr<Entry>> entries_;
};

TransferThreads& transfer_threads() {
    static TransferThreads threads;
    return threads;
}

}  // namespace

std::size_t https_size_cap(ResponseKind kind) {
    switch (kind) {
        case ResponseKind::catalogue: return 8 * MIB;
        case ResponseKind::program: return 1 * MIB;
        case ResponseKind::text: return 4 * MIB;
        case ResponseKind::installer: return 256 * MIB;
    }
    return 1 * MIB;
}

HttpsResponse https_fetch(const HttpsRequest& request) {
    try {
        return fetch(request, request.cancelled);
    } catch (...) {
        HttpsResponse response;
        response.error = format_message(_("The network transfer failed (error %s)."),
                                        {std::to_string(static_cast<int>(CURLE_OUT_OF_MEMORY))});
        return response;
    }
}

void https_fetch_async(HttpsRequest request, std::function<void(HttpsResponse)> completion) {
    transfer_threads().start(std::move(request), std::move(completion));
}

void stop_https_transfers() { transfer_threads().stop_all(); }

}  // namespace vornix
