// The SSML texts that the speech worker builds, and the small reading of SSML that the
// engines need. The document form is fixed: the voices are given exactly this wrapper.
#pragma once

#include <string>
#include <vector>

#include "audio/voice.h"

namespace vornix {

// The pitch change for a machine pitch period: -2.0 × (period - 56) percent, rounded to the
// nearest integer (a half to the even neighbour) and limited to -40..40. Throws
// std::invalid_argument for a period that is not a finite number.
int pitch_delta_for_period(double pitch_period);

// The pitch change of the voice test's pitch setting (0..20, 10 neutral), by the same rule.
int pitch_delta_for_setting(double voice_pitch);

// "20%", "0%", "-40%": no plus sign.
std::string pitch_attribute(int delta);

// "&" to "&amp;", then "<" to "&lt;", then ">" to "&gt;"; quotes stay.
std::string escape_ssml_text(const std::string& text);

// <speak version="1.0"><prosody pitch="P">BODY</prosody></speak>
std::string wrap_in_prosody(const std::string& pitch, const std::string& body);

// The document of blocking speech: an SSML payload with its own "<prosody" or
// "<sapi:prosody" unchanged, any other SSML payload wrapped unescaped, plain text escaped
// and wrapped.
std::string blocking_document(const std::string& payload, bool is_ssml, const std::string& pitch);

struct SsmlSummary {
    bool well_formed = true;  // every element closed in order
    std::string spoken;       // the text outside the tags, entities decoded
    std::string pitch;        // the pitch attribute of the first prosody element, or ""
};
SsmlSummary summarize_ssml(const std::string& document);

// Writes every unsigned percentage of a prosody pitch attribute with a plus sign
// (pitch="12%" becomes pitch="+12%"): espeak-ng reads an unsigned percentage as an absolute
// pitch, while the documents mean a change relative to the voice's own pitch.
std::string sign_relative_pitches(const std::string& document);

// The tokens that `required` asks for: all for "", those named <name> for "Name=<name>".
std::vector<VoiceToken> filter_voices(const std::vector<VoiceToken>& voices,
                                      const std::string& required);

}  // namespace vornix
