#include "audio/cue_sounds.h"

#include <filesystem>

namespace vornix {

void CueSounds::load() {
    namespace fs = std::filesystem;
    std::map<std::string, MixSound> loaded;
    std::error_code ec;
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".wav") continue;
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        loaded.emplace(path.filename().string(), MixSound::load(path.string()));
    }
    sounds_ = std::move(loaded);
}

const MixSound* CueSounds::find(const std::string& filename) const {
    auto found = sounds_.find(filename);
    if (found == sounds_.end() || !found->second) return nullptr;
    return &found->second;
}

bool CueSounds::has_file(const std::string& filename) const {
    return sounds_.count(filename) != 0;
}

}  // namespace vornix
