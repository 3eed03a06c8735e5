// Finished downloads waiting to be handed to the main window, one at a time and in the
// order they finished. A hand-over replaces the editor's program (after the save question
// when it is modified), so none starts while a dialog is over the window or a question is
// being asked there, nor while the one before it is still going on: the queue looks again
// a moment later until the window is free.
//
// Threads: GUI thread only.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>

namespace vornix {

class HandoverQueue {
public:
    struct Host {
        // Whether the window can take a hand-over now.
        std::function<bool()> window_free;
        // Runs the call once, `delay` from now, on the GUI thread; never once the window
        // has gone.
        std::function<void(std::chrono::milliseconds delay, std::function<void()> call)> call_later;
    };
    // How long the queue waits before it looks again at a busy window.
    static constexpr std::chrono::milliseconds kRetryDelay{100};

    explicit HandoverQueue(Host host);

    // Queues a hand-over; `start` runs when its turn has come and the window is free (at
    // once when it can), and its hand-over lasts until `finish`.
    void add(std::function<void()> start);
    // The hand-over in progress has ended (its program in place and announced, or kept
    // out); the next one may start.
    void finish();

    bool active() const { return active_; }
    std::size_t waiting() const { return waiting_.size(); }

private:
    void _start_next();

    Host host_;
    std::deque<std::function<void()>> waiting_;
    bool active_ = false;
    // A later look is arranged already: one is enough.
    bool retry_arranged_ = false;
};

}  // namespace vornix
