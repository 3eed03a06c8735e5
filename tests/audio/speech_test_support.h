// Shared pieces of the speech tests: a stand-in GUI thread that runs posted and delayed
// calls in order, and a fixture with a running speech worker on the transcript voice.
#pragma once

#include <gtest/gtest.h>

#include "tests/audio/notice_log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/speech_worker.h"
#include "audio/voice.h"
#include "common/gui_post.h"

namespace vornix::testing {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs every posted call on one thread of its own, delayed calls once they are due.
class FakeGuiThread {
public:
    FakeGuiThread() {
        thread_ = std::thread([this] { run(); });
        set_gui_poster([this](GuiCall call) { post(std::move(call), Clock::now()); },
                       [this](std::chrono::milliseconds delay, GuiCall call) {
                           post(std::move(call), Clock::now() + delay);
                       });
    }
    ~FakeGuiThread() {
        set_gui_poster({});
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    std::thread::id id() const { return thread_.get_id(); }

    // Waits until every call due by now has run.
    void drain() {
        auto due = Clock::now();
        std::unique_lock lock(mutex_);
        idle_cv_.wait_for(lock, 5s, [&] {
            return calls_.empty() || calls_.begin()->first > due;
        });
        // The call taken last may still be running.
        idle_cv_.wait_for(lock, 5s, [&] { return !running_; });
    }

private:
    void post(GuiCall call, Clock::time_point due) {
        {
            std::lock_guard lock(mutex_);
            calls_.emplace(due, std::move(call));
        }
        cv_.notify_all();
    }
    void run() {
        std::unique_lock lock(mutex_);
        while (!closing_) {
            if (calls_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = calls_.begin();
            if (first->first > Clock::now()) {
                cv_.wait_until(lock, first->first);
                continue;
            }
            GuiCall call = std::move(first->second);
            calls_.erase(first);
            running_ = true;
            lock.unlock();
            call();
            lock.lock();
            running_ = false;
            idle_cv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_cv_;
    std::multimap<Clock::time_point, GuiCall> calls_;
    bool running_ = false;
    bool closing_ = false;
    std::thread thread_;
};


// How long a test waits for what must happen before taking it as never happening: long
// enough for a machine whose every core is busy, so only a hang reaches it.
constexpr auto kHangGuard = 10s;

// Polls `condition` until it holds or `timeout` passes.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = kHangGuard) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

inline double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

class SpeechWorkerTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { worker_.reset(); }

    // Starts the worker on a transcript voice (or, with a factory, on the given voice).
    void start(TranscriptOptions options = {}, VoiceSettings saved = {},
               SpeechWorker::VoiceFactory factory = {}) {
        if (!factory) {
            factory = [this, options]() -> std::unique_ptr<Voice> {
                auto voice = std::make_unique<TranscriptVoice>(options);
                voice_ = voice.get();
                return voice;
            };
        }
        worker_ = std::make_unique<SpeechWorker>(
            queue_, factory, [this](const std::string& message) { notices_.add(message); });
        if (voice_start_deadline_) worker_->set_voice_start_deadline(*voice_start_deadline_);
        worker_->start(saved);
    }

    std::vector<TranscriptEntry> transcript() const { return voice_.load()->transcript(); }
    TranscriptVoice* voice() const { return voice_.load(); }

    // Puts a request whose completion marks that everything before it was served.
    void wait_served() {
        auto done = std::make_shared<Event>();
        queue_.put(SpeechRequest::speak_blocking("", 56, done));
        ASSERT_TRUE(done->wait(kHangGuard));
    }

    FakeGuiThread gui_;
    SpeechQueue queue_;
    NoticeLog notices_;
    std::atomic<TranscriptVoice*> voice_{nullptr};  // owned by the worker, set on its thread
    std::unique_ptr<SpeechWorker> worker_;
    // The worker's wait for a voice to start, when a test sets one before start().
    std::optional<std::chrono::milliseconds> voice_start_deadline_;
};

}  // namespace vornix::testing
