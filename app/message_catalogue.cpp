#include "app/message_catalogue.h"

#include <algorithm>
#include <cstdint>

namespace vornix {
namespace {

// The toolkit reads the plural forms formula of the header with a recursive parser and
// evaluates it recursively, so a formula long or nested enough overflows the stack. Real
// formulas are well under a hundred characters and nest a few parentheses deep.
constexpr size_t kMaxPluralFormsLength = 512;
constexpr int kMaxPluralFormsNesting = 16;

// The fault of the plural forms formulas in the header (the translation of the empty
// original, which the toolkit recognises by its first byte), or "": each text after
// "Plural-Forms:" up to the end of its line is bounded in length and parenthesis nesting.
std::string plural_forms_fault(std::string_view header) {
    constexpr std::string_view kField = "Plural-Forms:";
    for (size_t at = header.find(kField); at != std::string_view::npos;
         at = header.find(kField, at + kField.size())) {
        const size_t start = at + kField.size();
        const size_t end = std::min(header.find('\n', start), header.size());
        const std::string_view formula = header.substr(start, end - start);
        if (formula.size() > kMaxPluralFormsLength)
            return "message catalogue's plural forms formula too long";
        int depth = 0;
        for (char c : formula) {
            if (c == '(' && ++depth > kMaxPluralFormsNesting)
                return "message catalogue's plural forms formula nested too deeply";
            if (c == ')') --depth;
        }
    }
    return "";
}

}  // namespace

std::string message_catalogue_fault(std::string_view bytes) {
    constexpr uint32_t kMagic = 0x950412de;
    constexpr size_t kHeaderSize = 28;
    if (bytes.size() < kHeaderSize) return "not a message catalogue (shorter than its header)";
    const auto byte = [&](size_t at) {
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
    if ((word(4) >> 16) > 1) return "message catalogue of an unknown revision";
    const uint64_t size = bytes.size();
    const uint64_t count = word(8);
    const uint64_t hash_size = word(20);
    // 64-bit sums of 32-bit fields cannot overflow.
    if (hash_size != 0 && word(24) + 4 * hash_size > size) return "message catalogue cut short";
    // The entry of a string within the file, and the string, followed by its terminating
    // zero byte, which the toolkit's reader relies on when it searches the header.
    const auto string_fault = [&](uint64_t entry) -> std::string {
        if (entry + 8 > size) return "message catalogue cut short";
        const uint64_t length = word(entry);
        const uint64_t offset = word(entry + 4);
        if (offset + length >= size) return "message catalogue cut short";
        if (bytes[static_cast<size_t>(offset + length)] != '\0')
            return "message catalogue string without its terminating zero";
        return "";
    };
    for (uint64_t table : {word(12), word(16)}) {
        if (table + 8 * count > size) return "message catalogue cut short";
        for (uint64_t i = 0; i < count; ++i)
            if (std::string fault = string_fault(table + 8 * i); !fault.empty()) return fault;
    }
    // The toolkit reads the first entry of the originals as the header's, whatever the count
    // and wherever the entry lies (past the file's end too), and the first translation when
    // the original is empty (its first byte zero); a translation it cannot find there crashes
    // its search. A file no longer than the header it refuses itself.
    if (size > kHeaderSize) {
        if (std::string fault = string_fault(word(12)); !fault.empty()) return fault;
        if (bytes[static_cast<size_t>(word(word(12) + 4))] == '\0') {
            if (std::string fault = string_fault(word(16)); !fault.empty()) return fault;
            // The header: a C string, as the toolkit reads it.
            const std::string_view header(bytes.data() + static_cast<size_t>(word(word(16) + 4)));
            if (std::string fault = plural_forms_fault(header); !fault.empty()) return fault;
        }
    }
    return "";
}

}  // namespace vornix
