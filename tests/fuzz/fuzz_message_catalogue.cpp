// Any bytes in a message catalogue file must be judged sound or faulty by the layout check
// that runs before the toolkit's reader, without a crash or a read outside the buffer; and
// whatever the check passes must then be read by the toolkit's reader, as the language
// loader reads it, with its plural forms formula evaluated, without a crash either.
#include <wx/log.h>
#include <wx/translation.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/message_catalogue.h"

namespace {

// Serves the fuzzer's bytes as the one catalogue of one language.
class BytesLoader : public wxTranslationsLoader {
public:
    explicit BytesLoader(std::string_view bytes) : bytes_(bytes) {}
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString&) override {
        return wxMsgCatalog::CreateFromData(wxScopedCharBuffer::CreateNonOwned(bytes_.data(), bytes_.size()),
                                            domain);
    }
    wxArrayString GetAvailableTranslations(const wxString&) const override {
        wxArrayString available;
        available.push_back("cs");
        return available;
    }

private:
    std::string_view bytes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!vornix::message_catalogue_fault(bytes).empty()) return 0;
    wxLogNull quiet;
    wxTranslations translations;
    translations.SetLoader(new BytesLoader(bytes));
    translations.SetLanguage("cs");
    if (translations.AddCatalog("vornix")) {
        for (unsigned n : {0u, 1u, 2u, 5u, 11u, 101u, 1000001u})
            (void)translations.GetTranslatedString("", n, "vornix");
    }
    return 0;
}
