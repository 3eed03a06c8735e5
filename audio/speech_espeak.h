// Options of the espeak-ng engine beyond what the Voice interface offers: a tap on the
// voice's samples as they go into the audio output, for measuring how fast speech starts
// and stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "audio/voice.h"

namespace vornix {

struct EspeakOptions {
    // Called on SDL's audio thread with the voice's part of every period of the output
    // (silence included; interleaved 16-bit samples, before the cues are mixed in); must be
    // quick and must not call the voice. Not called when the output is not 16-bit.
    std::function<void(const int16_t* samples, size_t count)> on_samples_handed;
};

std::unique_ptr<Voice> create_espeak_voice(const std::string& interface_language,
                                           EspeakOptions options);

}  // namespace vornix
