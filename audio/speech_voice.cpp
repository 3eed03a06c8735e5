// What both voice engines share: display names, the default voice language and the choice
// of the engine by the environment.
#include <cstdlib>

#include "audio/voice.h"

namespace vornix {

std::string Voice::GetDescription(const VoiceToken& token) {
    if (!token.description) throw VoiceError("The voice has no readable description.");
    return *token.description;
}

std::string default_voice_language(const std::string& interface_language) {
    if (interface_language == "en") return "en-gb";
    return interface_language;
}

std::unique_ptr<Voice> create_voice_from_environment(const std::string& interface_language) {
    const char* chosen = std::getenv("VORNIX_VOICE");
    std::string engine = chosen ? chosen : "";
    if (engine.empty() || engine == "espeak") return create_espeak_voice(interface_language);
    const std::string transcript = "transcript:";
    if (engine.rfind(transcript, 0) == 0) {
        TranscriptOptions options;
        options.path = engine.substr(transcript.size());
        options.interface_language = interface_language;
        return std::make_unique<TranscriptVoice>(options);
    }
    throw VoiceError("Unknown voice engine in VORNIX_VOICE: " + engine, true);
}

}  // namespace vornix
