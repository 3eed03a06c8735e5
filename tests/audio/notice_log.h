// Collects notices (the texts the workers hand to the window) from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vornix::testing {

class NoticeLog {
public:
    void add(const std::string& message) {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& m) { add(m); };
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

}  // namespace vornix::testing
