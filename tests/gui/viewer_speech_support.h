// The speech queue of a dialog test, served by the test itself: every request is recorded in
// the order it was made, and a line asked for with its completion (continuous reading) waits
// until the test finishes it, as the speech worker would once the line had been heard.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/gui_post.h"
#include "common/requests.h"
#include "gui_test_support.h"

namespace vornix::gui_test {

class ServedSpeech {
public:
    // Records "text" for SPEAK_PURGE, "read: text" for a line with its completion,
    // "interrupt" and "blocking: text".
    ServedSpeech() {
        server_ = std::thread([this] {
            while (!stop_) {
                std::optional<SpeechRequest> request = queue.get(std::chrono::milliseconds(10));
                if (!request) continue;
                switch (request->kind) {
                    case SpeechKind::SPEAK_PURGE: record(request->text.value_or("")); break;
                    case SpeechKind::SPEAK_BLOCKING: record("blocking: " + request->text.value_or("")); break;
                    case SpeechKind::INTERRUPT: record("interrupt"); break;
                    case SpeechKind::SPEAK_PURGE_WITH_HANDLE: {
                        std::lock_guard lock(mutex_);
                        said_.push_back("read: " + request->text.value_or(""));
                        pending_.push_back(request->on_done);
                        break;
                    }
                    default: break;
                }
                if (request->done) request->done->set();
                queue.task_done();
            }
        });
    }
    ~ServedSpeech() {
        stop_ = true;
        server_.join();
    }

    std::vector<std::string> said() const {
        std::lock_guard lock(mutex_);
        return said_;
    }
    int find(const std::string& text, size_t from = 0) const {
        const auto all = said();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i] == text) return static_cast<int>(i);
        return -1;
    }
    std::string transcript() const {
        std::string all;
        for (const std::string& s : said()) all += "[" + s + "]";
        return all;
    }
    // Whether every request put so far has been taken and recorded.
    bool served() const { return queue.unfinished() == 0; }
    // Pumps until the GUI thread has had its turn after what was posted before, and every
    // request put so far has been recorded: a quiet wait after it sees what follows only.
    bool wait_served() const {
        return wait_gui_turn() && pump_until([&] { return served(); });
    }
    // Lines asked for and not yet finished.
    size_t pending() const {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    // The oldest waiting line has been heard: its completion is posted to the GUI thread.
    void finish_line() {
        std::function<void()> done;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return;
            done = std::move(pending_.front());
            pending_.pop_front();
        }
        if (done) post_to_gui(done);
    }

    // Records `text` in its turn among the queue's requests: what a dialog says by another
    // route than the queue.
    void record(const std::string& text) {
        std::lock_guard lock(mutex_);
        said_.push_back(text);
    }

    SpeechQueue queue;

private:
    std::atomic<bool> stop_{false};
    std::thread server_;
    mutable std::mutex mutex_;
    std::vector<std::string> said_;
    std::deque<std::function<void()>> pending_;
};

}  // namespace vornix::gui_test
