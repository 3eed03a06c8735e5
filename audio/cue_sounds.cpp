/*
 * Fills a map from file name to mixer sound in one pass over a folder and answers lookups from it;
 * a separate function loads and plays a single file without touching that map.
 */
#include "audio/cue_sounds.h"

#include <SDL_mixer.h>

#include <filesystem>

namespace vornix {

void CueSounds::load() {
    namespace fs = std::filesystem;
    std::map<std::string, MixSound> loaded;
    std::error_code ec;
    for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        // The comparison is case-sensitive, so "beep.WAV" is skipped.
        if (path.extension() != ".wav") continue;
        std::error_code file_ec;
        if (!it->is_regular_file(file_ec)) continue;
        loaded.emplace(path.filename().string(), MixSound::load(path.string()));
    }
    // Replacing the map frees the old sounds, which halts channels still playing them and
    // invalidates pointers from find(); a folder that cannot be opened leaves the map empty.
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

std::optional<PlayingCue> play_cue_directly(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    MixSound cue = MixSound::load(path);
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!cue || Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0)
        return std::nullopt;
    std::size_t frame_size = 0;
    try {
        frame_size = mixer_frame_size();
    } catch (const SoundError&) {
        return std::nullopt;
    }
    if (frame_size == 0) return std::nullopt;
    const int channel = Mix_PlayChannel(-1, cue.chunk(), 0);
    if (channel < 0) return std::nullopt;
    Mix_Volume(channel, MIX_MAX_VOLUME);
    // alen counts bytes: 176400 bytes in 4-byte frames are 44100 frames, or 1000 ms at 44100 Hz.
    const auto frames = static_cast<long long>(cue.chunk()->alen / frame_size);
    PlayingCue playing;
    playing.length = std::chrono::milliseconds(frames * 1000 / frequency);
    // The move hands over the chunk pointer without freeing it, so the channel plays on.
    playing.sound = std::make_unique<MixSound>(std::move(cue));
    return playing;
}

}  // namespace vornix
