// Any byte string handed to the ".txt" listing reader must give an editor text or the
// decoding error, never a crash; a text it gives must come back unchanged through the
// writer and the reader again. The same bytes read as program lines straight from UTF-8,
// line by line, must give the lines of reading their code points as a whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "basic/program_line.h"
#include "basic/program_listing.h"
#include "common/text.h"

namespace {

bool same_lines(const std::vector<vornix::VornixBasicLine>& a, const std::vector<vornix::VornixBasicLine>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].line_number != b[i].line_number || a[i].to_text() != b[i].to_text()) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const std::string text = vornix::decode_listing(bytes);
        if (text.find('\r') != std::string::npos) std::abort();
        if (vornix::decode_listing(vornix::encode_listing(text)) != text) std::abort();
    } catch (const vornix::ListingDecodeError&) {
    }
    if (!same_lines(vornix::utf8_text_to_lines(bytes), vornix::text_to_lines(vornix::utf8_to_u32(bytes))))
        std::abort();
    return 0;
}
