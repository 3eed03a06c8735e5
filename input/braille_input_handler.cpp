/*
 * Turns a set of key codes into text through two lookups: each code becomes a key name and then a
 * dot label, and the sorted labels form a dot string that names either a prefix action or a
 * character. The constructor fills the maps once; process_chord then reads them under state_, the
 * lock that lasts, and temp_state_, which overrides it for one character chord. Prefixes are
 * looked up first, so a dot string listed in both places acts as a prefix.
 */
#include "input/braille_input_handler.h"

#include <algorithm>
#include <vector>

#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"
#include "input/braille_table.h"

namespace vornix {
namespace {

using Mode = BrailleInputHandler::Mode;

// Tables under other names are ignored. Capitals have no name here because _load_table derives
// them from LOWERCASE.
const std::map<std::string, Mode>& file_mode_names() {
    static const std::map<std::string, Mode> names = {{"LOWERCASE", Mode::lowercase},
                                                      {"NUMERIC", Mode::numeric}};
    return names;
}

// Empty text is refused explicitly, since std::all_of is true for an empty range.
bool all_letters(const std::u32string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_alpha);
}

}  // namespace

BrailleInputHandler::BrailleInputHandler(const std::string& table_path, SoundSink put_sound,
                                         FailureNotice on_failure)
    : put_sound_(std::move(put_sound)), on_failure_(std::move(on_failure)) {
    _load_table(table_path);
}

void BrailleInputHandler::_load_table(const std::string& table_path) {
    BrailleTable table;
    try {
        table = load_braille_table(table_path);
    } catch (const BrailleTableError& error) {
        if (on_failure_) {
            on_failure_(format_message(
                _("ERROR: Failed to load or process the Braille table file: %s"), {error.what()}));
        }
        return;
    }
    // Members are filled only after the whole table has loaded; a BrailleTableError leaves them
    // empty.
    key_to_dot_map_ = std::move(table.key_to_dot_map);
    wx_key_map_ = std::move(table.wx_key_map);
    prefixes_ = std::move(table.prefixes);
    for (const auto& [name, mode] : file_mode_names()) {
        auto it = table.modes.find(name);
        if (it == table.modes.end()) continue;
        auto& entries = modes_[mode];
        for (const auto& [dots, character] : it->second) entries[dots] = utf8_to_u32(character);
    }
    // Capitals are the lower-case table's letters upper-cased; its digits and signs have none.
    auto& upper = modes_[Mode::uppercase];
    for (const auto& [dots, character] : modes_[Mode::lowercase]) {
        if (all_letters(character)) upper[dots] = to_upper(character);
    }
}

std::string BrailleInputHandler::_dot_string(const std::set<int>& keys) const {
    std::vector<std::string> labels;
    for (int code : keys) {
        auto key = wx_key_map_.find(code);
        if (key == wx_key_map_.end()) continue;
        // Every key name was checked against key_to_dot_map when the table was loaded.
        labels.push_back(key_to_dot_map_.at(key->second));
    }
    // The set runs in key code order, so the labels are sorted: "4", "1", "2" become "124". Dot
    // strings in the table must use this same order to be found.
    std::sort(labels.begin(), labels.end());
    std::string dots;
    for (const std::string& label : labels) dots += label;
    return dots;
}

std::optional<std::u32string> BrailleInputHandler::process_chord(const std::set<int>& active_wx_keys) {
    const std::string dots = _dot_string(active_wx_keys);
    if (dots.empty()) return std::nullopt;

    // A prefix returns before temp_state_ is cleared: after UPPERCASE_ONCE and then NUMERIC_LOCK,
    // the next character chord is still read as a capital, and numbers begin after it.
    if (auto prefix = prefixes_.find(dots); prefix != prefixes_.end()) {
        if (put_sound_) put_sound_(SoundRequest::interface_click(0));
        const std::string& action = prefix->second;
        if (action == "UPPERCASE_ONCE") temp_state_ = Mode::uppercase;
        else if (action == "UPPERCASE_LOCK") state_ = Mode::uppercase;
        else if (action == "NUMERIC_LOCK") state_ = Mode::numeric;
        else if (action == "LOWERCASE") state_ = Mode::lowercase;
        return std::nullopt;
    }

    const Mode mode = temp_state_.value_or(state_);
    temp_state_.reset();
    // A space ends the number and capital locks, as in braille, and is a space in every mode.
    if (auto lower = modes_.find(Mode::lowercase); lower != modes_.end()) {
        // The space is recognised by its character in the lower-case table, because the derived
        // capitals hold letters only.
        auto entry = lower->second.find(dots);
        if (entry != lower->second.end() && entry->second == U" ") {
            state_ = Mode::lowercase;
            return entry->second;
        }
    }
    auto table = modes_.find(mode);
    // Without a NUMERIC table in the file, chords under the number lock end here.
    if (table == modes_.end()) return std::nullopt;
    auto entry = table->second.find(dots);
    if (entry == table->second.end()) return std::nullopt;
    return entry->second;
}

void BrailleInputHandler::reset_prefix_state() { state_ = Mode::lowercase; }

}  // namespace vornix
