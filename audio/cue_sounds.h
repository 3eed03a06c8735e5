// The cue sounds and tone base samples of the "Sounds" folder, read into the mixer once and
// played from memory. Reading a file at every play made a cue start late on a loaded
// machine, and a late interface click cut speech that had already begun.
#pragma once

#include <map>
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

}  // namespace vornix
