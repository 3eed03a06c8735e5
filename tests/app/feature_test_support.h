// What the feature owners' tests give an owner instead of the application's services: a
// speech queue read back, the cues recorded, an interrupt event, and a GUI poster that holds
// the posted calls until the test runs them.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/feature_services.h"
#include "common/event.h"
#include "common/gui_post.h"
#include "common/requests.h"

namespace vornix::testing {

class FeatureRig {
public:
    FeatureRig() {
        set_gui_poster([this](GuiCall call) { posted_.push_back(std::move(call)); },
                       [this](std::chrono::milliseconds, GuiCall call) { posted_.push_back(std::move(call)); });
    }
    ~FeatureRig() { set_gui_poster({}, {}); }
    FeatureRig(const FeatureRig&) = delete;
    FeatureRig& operator=(const FeatureRig&) = delete;

    FeatureServices services() {
        FeatureServices s;
        s.tts_queue = &tts_queue;
        s.interrupt_event = [this] { return interrupt_gone ? nullptr : &interrupt; };
        s.put_sound = [this](SoundRequest request) { sounds.push_back(std::move(request)); };
        s.speak_with_done = [this](const std::string& text, std::function<void()> on_done) {
            said_with_done.push_back(text);
            done_calls.push_back(std::move(on_done));
        };
        s.language = [this] { return language; };
        s.pause_event = &pause_event;
        return s;
    }

    // Runs the calls posted so far and those they post, until none is left.
    void run_posted() {
        for (int guard = 0; guard < 1000 && !posted_.empty(); ++guard) {
            GuiCall call = std::move(posted_.front());
            posted_.pop_front();
            call();
        }
    }
    // Drops what has been posted.
    void drop_posted() { posted_.clear(); }
    size_t posted() const { return posted_.size(); }

    // The speech requests put so far, taken from the queue, as "KIND text".
    std::vector<std::string> speech() {
        std::vector<std::string> out;
        while (std::optional<SpeechRequest> request = tts_queue.get_nowait()) {
            std::string line = kind_name(request->kind);
            if (request->text) line += " " + *request->text;
            out.push_back(line);
            taken.push_back(std::move(*request));
            tts_queue.task_done();
        }
        return out;
    }
    // The texts spoken at once (SPEAK_PURGE), taken from the queue.
    std::vector<std::string> spoken() {
        std::vector<std::string> out;
        for (const std::string& line : speech())
            if (line.rfind("SPEAK_PURGE ", 0) == 0) out.push_back(line.substr(12));
        return out;
    }

    SpeechQueue tts_queue;
    std::vector<SpeechRequest> taken;
    std::vector<SoundRequest> sounds;
    std::vector<std::string> said_with_done;
    std::vector<std::function<void()>> done_calls;
    Event interrupt;
    bool interrupt_gone = false;
    Event pause_event;
    std::string language = "cs";

private:
    std::deque<GuiCall> posted_;
};

inline bool is_tone(const SoundRequest& r, std::vector<double> frequencies) {
    return r.kind == SoundKind::SOUND && r.tone.frequencies == frequencies;
}
inline bool is_click(const SoundRequest& r, int click) { return r.kind == SoundKind::CLICK && r.click == click; }

}  // namespace vornix::testing
