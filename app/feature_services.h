// What the feature owners of the main window (help, the editor's commands, the run keys with
// the virtual screen, the braille keys) use of the application's services: the speech queue,
// its interrupt, the cues, the emulated memory and the pause of a run. The window fills it
// from its AppServices; a test fills it with queues of its own, so that an owner works
// without the window and without the workers.
//
// Threads: the queues may be used from any thread, the rest on the GUI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/event.h"
#include "common/requests.h"

namespace vornix {

class MemoryMap;
class SpeechWorker;
class SoundWorker;

// A key as the owners read it: the key code (input/key_codes.h, a letter's code its
// character), the modifiers held and the character it types (0 for none).
struct KeyPress {
    int code = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    char32_t unicode = 0;
};

// The invalid-key tone.
inline SoundRequest invalid_key_sound() { return SoundRequest::sound({{290}, 100, 5}); }

struct FeatureServices {
    SpeechQueue* tts_queue = nullptr;
    // The speech interrupt event; null once the speech worker has stopped.
    std::function<Event*()> interrupt_event;
    // Every cue of the owners goes through here.
    std::function<void(SoundRequest)> put_sound;
    // Blocking speech at pitch 56 that runs `on_done` on the GUI thread once it has been
    // heard; without it the text is only queued.
    std::function<void(const std::string& text, std::function<void()> on_done)> speak_with_done;
    // The interface language's code.
    std::function<std::string()> language;
    // The emulated memory (the virtual screen's lock cell); none reads 0.
    MemoryMap* memory_map = nullptr;
    // Set while a program may run, cleared to hold it.
    Event* pause_event = nullptr;
    // The workers, null when there are none (or no more).
    std::function<SpeechWorker*()> speech_worker;
    std::function<SoundWorker*()> sound_worker;

    // Immediate speech that cuts off what is said; nothing for an empty text.
    void speak(const std::optional<std::string>& text) const;
    void sound(SoundRequest request) const {
        if (put_sound) put_sound(std::move(request));
    }
    // The interrupt event set, when there is one.
    void interrupt_now() const;
};

}  // namespace vornix
