// The two speech front-ends of the main window: immediate speech that cuts off whatever is
// being said, and a status announcement that is heard to its end. Both only put a request
// on the speech queue, so they are safe from any thread and never wait.
#pragma once

#include <optional>
#include <string>

#include "common/requests.h"

namespace vornix {

// Puts ("SPEAK_PURGE", text) unless the text is empty or none.
void speak_on(SpeechQueue& tts_queue, const std::optional<std::string>& text);

// Puts ("SPEAK_BLOCKING", text, pitch, a new completion event) that nobody waits for; when
// that request cannot be queued, ("SPEAK_PURGE", text) instead, and a failure of that too
// is ignored. An empty text is queued unchanged (the worker only sets the event).
void announce_on(SpeechQueue& tts_queue, const std::string& text, double pitch = 56);

}  // namespace vornix
