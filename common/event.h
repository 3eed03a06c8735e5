// A flag that threads wait on: set, clear, wait with an optional time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace vornix {

class Event {
public:
    void set() {
        {
            std::lock_guard lock(mutex_);
            flag_ = true;
        }
        cv_.notify_all();
    }
    void clear() {
        std::lock_guard lock(mutex_);
        flag_ = false;
    }
    bool is_set() const {
        std::lock_guard lock(mutex_);
        return flag_;
    }
    // Waits until the event is set; returns whether it is set (false on time-out).
    bool wait(std::optional<std::chrono::duration<double>> timeout = std::nullopt) const {
        std::unique_lock lock(mutex_);
        if (!timeout) {
            cv_.wait(lock, [&] { return flag_; });
            return true;
        }
        return cv_.wait_for(lock, *timeout, [&] { return flag_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool flag_ = false;
};

}  // namespace vornix
