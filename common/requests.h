// The requests of the speech queue and the sound queue. Kinds are the upper-case names the
// workers serve ("SPEAK_BLOCKING", "SOUND", ...); the fields a kind does not use stay empty.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "common/blocking_queue.h"
#include "common/event.h"

namespace vornix {

struct SpeechRequest {
    std::string kind;                  // "SPEAK_PURGE", "SPEAK_BLOCKING", "INTERRUPT", ...
    std::string text;                  // UTF-8 text or SSML
    int pitch_period = 56;             // the machine's pitch period; 56 is the normal pitch
    std::shared_ptr<Event> done;       // set when the request has been served, if given
    std::function<void()> on_done;     // called when served, if given
};

struct SoundRequest {
    std::string kind;                          // "SOUND", "BEEP", "CLICK", "SOUND_THEN_TTS", ...
    std::string name;                          // cue file name, or text for SOUND_THEN_TTS
    std::map<std::string, double> params;      // tone parameters
    std::shared_ptr<Event> done;               // set when the sound has ended, if given
};

using SpeechQueue = BlockingQueue<SpeechRequest>;
using SoundQueue = BlockingQueue<SoundRequest>;

}  // namespace vornix
