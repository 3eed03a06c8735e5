// The near-silence before the first audible sample of a synthesised character. espeak-ng
// renders the closure of a stop consonant (k, p, q, t, b, d, ...) as up to 40 ms of it, which
// only delays the key echo; it is skipped for the echo of a single character and kept for
// every longer text, whose pauses belong to its rhythm.
#pragma once

#include <span>
#include <string_view>

namespace vornix {

// Whether an utterance of `text` starts with its leading near-silence skipped: plain text
// (not SSML) of exactly one character in UTF-8.
bool trims_leading_silence(std::string_view text, bool ssml);

// The skipping over the chunks of one utterance, in the order the synthesis hands them
// over. Until the first sample whose magnitude reaches NEAR_SILENCE, samples are dropped;
// from that sample on, everything is kept unchanged, later silence included. Owned by the
// thread that synthesises.
class LeadingSilenceTrim {
public:
    // Below this magnitude (about -36 dB of full scale) a 16-bit sample counts as silence.
    static constexpr int NEAR_SILENCE = 512;

    // Starts an utterance: skipping when `active`, else keeping everything.
    void start(bool active) { skipping_ = active; }
    // The part of `chunk` that goes on to the output: its tail from the first audible sample
    // while skipping, all of it afterwards, nothing of a chunk that is all near-silence.
    std::span<const short> keep(std::span<const short> chunk);
    // Still dropping: no audible sample has come since start(true).
    bool skipping() const { return skipping_; }

private:
    bool skipping_ = false;
};

}  // namespace vornix
