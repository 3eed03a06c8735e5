// The cue sounds and tone base samples of the "Sounds" folder, read into the mixer once and
// played from memory. Reading a file at every play made a cue start late on a loaded
// machine, and a late interface click cut speech that had already begun.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/sound_mixer.h"

namespace vornix {

class CueSounds {
public:
    // Loads nothing yet; `directory` is the folder of the cue files.
    explicit CueSounds(std::string directory) : directory_(std::move(directory)) {}

    // Reads every ".wav" file of the folder into the mixer, in the output format, in place
    // of whatever was loaded before. The mixer output must be open. A file the mixer cannot
    // read is remembered as present but unreadable. Call on the thread that plays them.
    void load();

    // The loaded sound of `filename` ("beep.wav"); null when the folder had no such file at
    // load() or the file could not be read.
    const MixSound* find(const std::string& filename) const;
    // Whether the folder had the file at load(), readable or not.
    bool has_file(const std::string& filename) const;
    std::size_t size() const { return sounds_.size(); }

private:
    std::string directory_;
    std::map<std::string, MixSound> sounds_;   // empty MixSound: present but unreadable
};

// A cue started on the mixer by the thread that asked for it, outside the sound queue: the
// application menu's opening cue, whose length the menu must know before it speaks.
struct PlayingCue {
    std::unique_ptr<MixSound> sound;  // kept until the cue has played: freeing it stops it
    std::chrono::milliseconds length{0};
};

// Loads the cue file `path` and starts it at once on a free mixer channel at full volume:
// neither the sounds setting nor the sound volume applies, and the volume a queued cue left
// on that channel is undone. Nothing when the file is missing, unreadable or cannot be
// played. The mixer output must be open.
std::optional<PlayingCue> play_cue_directly(const std::string& path);

}  // namespace vornix
