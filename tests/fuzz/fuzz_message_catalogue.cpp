// Any bytes in a message catalogue file must be judged sound or faulty by the layout check
// that runs before the toolkit's reader, without a crash or a read outside the buffer; and
// whatever the check passes must then be read by the toolkit's reader, as the language
// loader reads it, with its plural forms formula evaluated, without a crash either.
#include <wx/log.h>
#include <wx/translation.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/message_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!vornix::message_catalogue_fault(bytes).empty()) return 0;
    wxLogNull quiet;
    std::unique_ptr<wxMsgCatalog> catalogue(wxMsgCatalog::CreateFromData(
        wxScopedCharBuffer::CreateNonOwned(bytes.data(), bytes.size()), "vornix"));
    if (catalogue) {
        for (unsigned n : {0u, 1u, 2u, 5u, 11u, 101u, 1000001u}) (void)catalogue->GetString("", n);
    }
    return 0;
}
