// Any bytes in a message catalogue file must be judged sound or faulty by the layout check
// that runs before the toolkit's reader, without a crash or a read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/message_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)vornix::message_catalogue_fault(bytes);
    return 0;
}
