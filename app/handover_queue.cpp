#include "app/handover_queue.h"

#include <utility>

namespace vornix {

HandoverQueue::HandoverQueue(Host host) : host_(std::move(host)) {}

void HandoverQueue::add(std::function<void()> start) {
    waiting_.push_back(std::move(start));
    _start_next();
}

void HandoverQueue::finish() {
    if (!active_) return;
    active_ = false;
    _start_next();
}

void HandoverQueue::_start_next() {
    if (active_ || waiting_.empty()) return;
    if (host_.window_free && !host_.window_free()) {
        if (retry_arranged_ || !host_.call_later) return;
        retry_arranged_ = true;
        host_.call_later(kRetryDelay, [this] {
            retry_arranged_ = false;
            _start_next();
        });
        return;
    }
    std::function<void()> start = std::move(waiting_.front());
    waiting_.pop_front();
    active_ = true;
    // Marked before it runs: a start that ends its hand-over at once (a refusal) calls
    // finish() from inside, and the next one then follows in order.
    start();
}

}  // namespace vornix
