// Any bytes of a downloaded text must decode to UTF-8 text with the machine's line ends
// made LF, and a help page of any bytes must convert, without a crash or a read outside
// the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dialogs/help_markdown.h"
#include "dialogs/text_decoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string text = vornix::_fix_newlines(vornix::_detect_and_decode_text(raw));
    if (!vornix::is_strict_utf8(text)) std::abort();
    if (text.find('\r') != std::string::npos || text.find('\x1A') != std::string::npos) std::abort();
    if (vornix::_decode_kamenicky_bytes(raw).size() != size) std::abort();
    const vornix::PlainHelpPage page = vornix::md_to_plain_text(text);
    std::size_t rows = 1;
    for (char c : page.text) rows += c == '\n';
    for (const auto& heading : page.headings) {
        if (heading.row < 0 || static_cast<std::size_t>(heading.row) >= rows) std::abort();
    }
    return 0;
}
