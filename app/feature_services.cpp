/*
 * Passes speech and interruption on to the application's services, doing nothing where the queue,
 * callback or event is absent.
 */
#include "app/feature_services.h"

#include "app/speech.h"

namespace vornix {

void FeatureServices::speak(const std::optional<std::string>& text) const {
    if (tts_queue) speak_on(*tts_queue, text);
}

void FeatureServices::interrupt_now() const {
    if (!interrupt_event) return;
    if (Event* interrupt = interrupt_event()) interrupt->set();
}

}  // namespace vornix
