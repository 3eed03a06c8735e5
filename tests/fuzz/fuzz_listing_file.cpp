// Any byte string handed to the ".txt" listing reader must give an editor text or the
// decoding error, never a crash; a text it gives must come back unchanged through the
// writer and the reader again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "basic/program_listing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::string text = vornix::decode_listing(bytes);
        if (text.find('\r') != std::string::npos) std::abort();
        if (vornix::decode_listing(vornix::encode_listing(text)) != text) std::abort();
    } catch (const vornix::ListingDecodeError&) {
    }
    return 0;
}
