// Six-key braille chords typed on the ordinary keyboard, turned into characters by the
// braille table of the interface language, with the prefix signs that switch to capitals
// or numbers. Window-free: the key handlers decide which keys belong to a chord, collect
// them (BrailleKeyState), call process_chord once per chord and reset_prefix_state when the
// user moves or edits by other keys. One handler serves every place chords are typed, so
// its prefix state carries across them. GUI thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/requests.h"

namespace vornix {

class BrailleInputHandler {
public:
    // Where the prefix click goes; without one, prefixes are silent.
    using SoundSink = std::function<void(SoundRequest)>;
    // Told (already translated) when the table could not be used; without one, silence.
    using FailureNotice = std::function<void(const std::string& message)>;

    // Loads the table at once. A missing, invalid or incomplete table (BrailleTableError)
    // gives "ERROR: Failed to load or process the Braille table file: %s" through
    // `on_failure` and leaves the handler with no chord keys: every chord types nothing.
    // Any other fault of the file (a key code that is not a number, a value of the wrong
    // JSON type) throws std::runtime_error, and the caller keeps no handler.
    BrailleInputHandler(const std::string& table_path, SoundSink put_sound = {},
                        FailureNotice on_failure = {});

    // The character typed by the chord of `active_wx_keys` (key codes; keys that are no
    // chord keys are left out), or none: an empty chord, a prefix sign (it clicks and sets
    // the mode), or a chord without an entry in the mode in force. A one-shot capital is
    // used up by the next chord that has chord keys, whether or not it types anything. The
    // chord of the space types a space in every mode and ends a capitals or numbers lock.
    std::optional<std::u32string> process_chord(const std::set<int>& active_wx_keys);

    // A capitals or numbers lock returns to lower case; a pending one-shot capital stays.
    void reset_prefix_state();

    // Whether the key is one of the table's chord keys (none after a failed load).
    bool is_chord_key(int key_code) const { return wx_key_map_.contains(key_code); }
    const std::map<int, std::string>& wx_key_map() const { return wx_key_map_; }

    enum class Mode { lowercase, uppercase, numeric };
    Mode state() const { return state_; }
    std::optional<Mode> temp_state() const { return temp_state_; }

private:
    void _load_table(const std::string& table_path);
    std::string _dot_string(const std::set<int>& keys) const;

    std::map<std::string, std::string> key_to_dot_map_;
    std::map<int, std::string> wx_key_map_;
    std::map<Mode, std::map<std::string, std::u32string>> modes_;
    std::map<std::string, std::string> prefixes_;
    Mode state_ = Mode::lowercase;
    std::optional<Mode> temp_state_;
    SoundSink put_sound_;
    FailureNotice on_failure_;
};

}  // namespace vornix
