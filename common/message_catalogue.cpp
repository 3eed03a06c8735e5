/*
 * Checks that a compiled message catalogue's offsets and lengths stay inside its bytes, returning
 * a description of the first fault or an empty string. The header is checked first, since it gives
 * the byte order and the table positions used by the later reads.
 */
#include "common/message_catalogue.h"

#include <cstdint>

namespace vornix {

std::string message_catalogue_fault(std::string_view bytes) {
    constexpr uint32_t kMagic = 0x950412de;
    constexpr size_t kHeaderSize = 28;
    if (bytes.size() < kHeaderSize) return "not a message catalogue (shorter than its header)";
    const auto byte = [&](size_t at) {
        // Going through unsigned char prevents sign extension, which would spoil the OR of the
        // four bytes.
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at]));
    };
    const auto little = [&](size_t at) {
        return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    };
    const auto big = [&](size_t at) {
        return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    const bool is_little = little(0) == kMagic;
    if (!is_little && big(0) != kMagic) return "not a message catalogue (no magic number)";
    const auto word = [&](uint64_t at) -> uint64_t {
        return is_little ? little(static_cast<size_t>(at)) : big(static_cast<size_t>(at));
    };
    // Only the upper 16 bits count: 0x00010001 passes, 0x00020000 is refused.
    if ((word(4) >> 16) > 1) return "message catalogue of an unknown revision";
    const uint64_t size = bytes.size();
    const uint64_t count = word(8);
    const uint64_t hash_size = word(20);
    // 64-bit sums of 32-bit fields cannot overflow.
    if (hash_size != 0 && word(24) + 4 * hash_size > size) return "message catalogue cut short";
    for (uint64_t table : {word(12), word(16)}) {
        // Must come before the loop, whose reads rely on it. Two entries at offset 28 need 28 + 16
        // = 44 bytes.
        if (table + 8 * count > size) return "message catalogue cut short";
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t length = word(table + 8 * i);
            const uint64_t offset = word(table + 8 * i + 4);
            // Each string is followed by its terminating zero byte.
            if (offset + length >= size) return "message catalogue cut short";
        }
    }
    return "";
}

}  // namespace vornix
