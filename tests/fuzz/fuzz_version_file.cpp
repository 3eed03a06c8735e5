// Any bytes of a downloaded version file must give a trimmed UTF-8 text, and the search must
// end in one of its outcomes whatever the stable and beta files hold, without a crash or a
// read outside the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/update_version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string text = vornix::version_file_text(raw);
    if (vornix::_is_valid_version(text) && vornix::_parse_ver(text).empty()) std::abort();
    // The first half is the stable file, the rest the beta file.
    const std::string stable(raw.substr(0, size / 2));
    const std::string beta(raw.substr(size / 2));
    const auto outcome = vornix::find_update_candidate(
        [&](const char* path) {
            return vornix::VersionFetch{std::string(path) == vornix::STABLE_VERSION_PATH ? stable
                                                                                        : beta,
                                        ""};
        },
        "beta", "1.1");
    if (const auto* candidate = std::get_if<vornix::UpdateCandidate>(&outcome)) {
        if (vornix::_parse_ver(candidate->candidate_version) <= vornix::_parse_ver("1.1")) {
            std::abort();
        }
    }
    return 0;
}
