// Any bytes served as the catalogue must give records or a described error, never a crash,
// a hang or a read outside the buffer; whatever is read is sorted, spoken and compared with
// the remembered identifiers as the catalogue browser does.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "dialogs/catalog_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::vector<vornix::CatalogRecord> records;
    try {
        records = vornix::read_catalog(body);
    } catch (const std::runtime_error&) {
        return 0;
    }
    vornix::sort_catalog(records);
    std::vector<std::string> seen;
    for (const vornix::CatalogRecord& record : records) {
        (void)vornix::catalog_record_text_with_hint(record);
        (void)vornix::catalog_instructions_address(record);
        if (seen.empty()) seen.push_back(record.name);
    }
    (void)vornix::check_new_catalog_programs(records, seen);
    return 0;
}
