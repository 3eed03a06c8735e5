// The network work of the update checks and the installer, on worker threads this object
// owns: a search for an update candidate, or an installer's download and start. Each task
// works on the copies of the settings values it was given when it started (the settings
// may be replaced meanwhile) and reports its result through its callback, which runs on the
// task's own thread; the owner posts from there to the GUI thread.
//
// stop() (also run by the destructor) cuts every transfer short and waits for the threads;
// a task cut short so reports nothing, and an installer is never started after it.
//
// Threads: start the tasks and stop them on one thread (the GUI thread).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/update_version.h"
#include "updates/installer_start.h"

namespace vornix {

// One request for a version file, with its time-out of five seconds.
VersionFetch fetch_version_file(const std::string& url, const std::atomic<bool>* cancelled = nullptr);

class UpdateTasks {
public:
    struct SearchPlan {
        std::string server_base;     // "https://host[:port]", no final "/"
        std::string update_channel;  // "beta" selects the beta channel
        std::string app_version;
    };

    UpdateTasks() = default;
    ~UpdateTasks() { stop(); }
    UpdateTasks(const UpdateTasks&) = delete;
    UpdateTasks& operator=(const UpdateTasks&) = delete;

    // Runs find_update_candidate against the server; `done` gets the outcome.
    void search(SearchPlan plan, std::function<void(UpdateSearchOutcome)> done);
    // Downloads, checks and starts the installer; `done` gets the result.
    void install(InstallerPlan plan, std::function<void(InstallerResult)> done);
    // Whether an installer's task has been started and has not reported yet.
    bool installing() const { return installing_.load(); }

    void stop();

private:
    void start(std::function<void()> body);

    struct Task {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> installing_{false};
    std::vector<Task> tasks_;
};

}  // namespace vornix
