// A catalogue record's address and the bytes served for it: the address is either refused or
// downloaded over HTTPS, a relative one never leaves the programs folder (no ".." segment,
// also when percent-encoded), and any bytes open as a program or a listing without a crash.
//
// Input: one byte for the opener and the error setting, then the address up to the first
// NUL byte, then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/catalog_opening.h"
#include "common/text.h"

namespace {

constexpr std::string_view kFolder = "https://server.test/vornix/interpreter/programs/";

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A path segment as the server reads it: its percent escapes decoded once.
std::string decoded(std::string_view segment) {
    std::string out;
    for (size_t i = 0; i < segment.size(); ++i) {
        if (segment[i] == '%' && i + 2 < segment.size() && hex_value(segment[i + 1]) >= 0 &&
            hex_value(segment[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(segment[i + 1]) * 16 + hex_value(segment[i + 2]));
            i += 2;
        } else {
            out += segment[i];
        }
    }
    return out;
}

// Whether the path after the folder climbs: a segment, decoded once, holding ".." between
// its "/" and "\\" (which servers on some systems also take for separators).
bool climbs(std::string_view path) {
    const std::string_view before_query = path.substr(0, path.find_first_of("?#"));
    size_t start = 0;
    while (start <= before_query.size()) {
        size_t end = before_query.find('/', start);
        if (end == std::string_view::npos) end = before_query.size();
        std::string piece;
        for (char c : decoded(before_query.substr(start, end - start)) + "/") {
            if (c == '/' || c == '\\') {
                if (piece == "..") return true;
                piece.clear();
            } else {
                piece += c;
            }
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto opener = static_cast<vornix::CatalogOpener>(data[0] % 3);
    const bool suppress_errors = (data[0] & 0x80) != 0;
    const size_t nul = input.find('\0');
    const std::string_view address = input.substr(0, nul);
    const std::string_view body = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

    if (const auto plan = vornix::plan_catalog_download(address, kFolder)) {
        if (!starts_with_ci(plan->final_url, "https://")) std::abort();
        const std::string trimmed = vornix::u32_to_utf8(vornix::strip(vornix::utf8_to_u32(address)));
        const bool relative = !starts_with_ci(trimmed, "http://") && !starts_with_ci(trimmed, "https://");
        if (relative && (plan->final_url.rfind(kFolder, 0) != 0 ||
                         climbs(std::string_view(plan->final_url).substr(kFolder.size()))))
            std::abort();
    }
    const vornix::CatalogOpening opening = vornix::open_catalog_download(body, opener, suppress_errors);
    // The listing goes to the editor as it is; everything else is parsed into lines.
    if ((opener == vornix::CatalogOpener::listing) != !opening.erase_output) std::abort();
    return 0;
}
