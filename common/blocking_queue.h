// A first-in first-out queue between threads, with the accounting the workers rely on:
// every item taken with get() is later marked done with task_done(), and unfinished()
// counts the items put but not yet marked done.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vornix {

template <typename T>
class BlockingQueue {
public:
    void put(T item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
            ++unfinished_;
        }
        cv_.notify_one();
    }

    // Takes the oldest item, waiting at most `timeout` (for ever without one); nothing on
    // time-out.
    std::optional<T> get(std::optional<std::chrono::duration<double>> timeout = std::nullopt) {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return !items_.empty(); };
        if (!timeout) {
            cv_.wait(lock, ready);
        } else if (!cv_.wait_for(lock, *timeout, ready)) {
            return std::nullopt;
        }
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    // Takes the oldest item if there is one, without waiting.
    std::optional<T> get_nowait() {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return std::nullopt;
        T item = std::move(items_.front());
        items_.pop_front();
        return item;
    }

    void task_done() {
        std::lock_guard lock(mutex_);
        if (unfinished_ > 0) --unfinished_;
    }

    size_t unfinished() const {
        std::lock_guard lock(mutex_);
        return unfinished_;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return items_.empty();
    }

    size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<T> items_;
    size_t unfinished_ = 0;
};

}  // namespace vornix
