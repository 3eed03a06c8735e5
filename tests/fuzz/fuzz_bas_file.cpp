// Any byte string handed to the tokenised program file reader must give lines and messages,
// never a crash, a hang or a read outside the buffer.
#include <cstddef>
#include <cstdint>

#include "basic/program_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vornix::Bytes bytes(data, data + size);
    auto parsed = vornix::parse_bas_bytes(bytes);
    (void)parsed;
    return 0;
}
