#include "audio/leading_silence.h"

#include <cstdlib>

namespace vornix {
namespace {

// The number of bytes of the UTF-8 sequence that `lead` begins, 0 for a byte that begins none.
size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 0;
}

}  // namespace

bool trims_leading_silence(std::string_view text, bool ssml) {
    if (ssml || text.empty()) return false;
    return sequence_length(static_cast<unsigned char>(text[0])) == text.size();
}

std::span<const short> LeadingSilenceTrim::keep(std::span<const short> chunk) {
    if (!skipping_) return chunk;
    for (size_t i = 0; i < chunk.size(); ++i) {
        if (std::abs(static_cast<int>(chunk[i])) >= NEAR_SILENCE) {
            skipping_ = false;
            return chunk.subspan(i);
        }
    }
    return {};
}

}  // namespace vornix
