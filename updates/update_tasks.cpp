/*
 * Runs each search or install as a closure on a worker thread of its own, which blocks on the
 * network and then calls back from that same thread. The tasks share one cancel flag, handed down
 * to the transfers and read again before a callback. Nothing here clears it, so after stop() the
 * object starts no more tasks.
 */
#include "updates/update_tasks.h"

#include "net/https_client.h"

namespace vornix {

namespace {

// A version file is a few bytes: five seconds for the whole request.
constexpr std::chrono::milliseconds kVersionTimeout{5000};

}  // namespace

VersionFetch fetch_version_file(const std::string& url, const std::atomic<bool>* cancelled) {
    HttpsRequest request;
    request.url = url;
    request.kind = ResponseKind::text;
    request.timeout = kVersionTimeout;
    request.connect_timeout = kVersionTimeout;
    request.cancelled = cancelled;
    HttpsResponse response = https_fetch(request);
    VersionFetch fetch;
    if (response.ok())
        fetch.body = std::move(response.body);
    else
        fetch.error = std::move(response.error);
    return fetch;
}

void UpdateTasks::search(SearchPlan plan, std::function<void(UpdateSearchOutcome)> done) {
    start([this, plan = std::move(plan), done = std::move(done)] {
        const VersionFetcher fetch = [this, &plan](const char* path) {
            return fetch_version_file(plan.server_base + path, &cancelled_);
        };
        UpdateSearchOutcome outcome = find_update_candidate(fetch, plan.update_channel, plan.app_version);
        // Read again, since stop() may have come during the search; calling an empty std::function
        // would throw.
        if (!cancelled_.load() && done) done(std::move(outcome));
    });
}

void UpdateTasks::install(InstallerPlan plan, std::function<void(InstallerResult)> done) {
    installing_ = true;
    start([this, plan = std::move(plan), done = std::move(done)] {
        InstallerResult result = download_and_start_installer(plan, &cancelled_);
        // Cleared before the callback, so that installing() is already false when `done` runs.
        installing_ = false;
        if (!cancelled_.load() && done) done(std::move(result));
    });
}

void UpdateTasks::start(std::function<void()> body) {
    // The threads that have ended are joined here, so that the list stays short.
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        // A set flag means the body has returned, so this join hardly blocks the caller; running
        // tasks are passed over.
        if (it->finished->load()) {
            it->thread.join();
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    if (cancelled_.load()) return;
    // Held through a shared pointer because the Task entries move when the vector grows or erases,
    // while the thread still has to reach its flag.
    auto finished = std::make_shared<std::atomic<bool>>(false);
    tasks_.push_back({std::thread([body = std::move(body), finished] {
                          body();
                          finished->store(true);
                      }),
                      finished});
}

void UpdateTasks::stop() {
    // Set before the joins, which would otherwise wait for uncancelled transfers to run their full
    // time.
    cancelled_ = true;
    for (Task& task : tasks_)
        if (task.thread.joinable()) task.thread.join();
    tasks_.clear();
}

}  // namespace vornix
