// Any line bytes must decode to a token line, and that line must encode again, without a
// crash or a read outside the buffer.
#include <cstddef>
#include <cstdint>

#include "basic/line_bytes.h"
#include "basic/program_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vornix::Bytes bytes(data, data + size);
    vornix::TokenLine tokens = vornix::_detokenize_line_bytes_to_tokens(bytes);
    (void)vornix::detokenize_line(tokens);
    (void)vornix::tokenize_line_tokens(tokens);
    return 0;
}
