/*
 * Queues speech requests; an exception from the queue reaches the caller of speak_on, while
 * announce_on lets none out.
 */
#include "app/speech.h"

#include <memory>

namespace vornix {

void speak_on(SpeechQueue& tts_queue, const std::optional<std::string>& text) {
    if (!text || text->empty()) return;
    tts_queue.put(SpeechRequest::speak_purge(*text));
}

void announce_on(SpeechQueue& tts_queue, const std::string& text, double pitch) {
    try {
        tts_queue.put(SpeechRequest::speak_blocking(text, pitch, std::make_shared<Event>()));
    } catch (...) {
        // The fallback carries no pitch, so the caller's value is dropped here.
        try {
            tts_queue.put(SpeechRequest::speak_purge(text));
        } catch (...) {
        }
    }
}

}  // namespace vornix
