// The settings dialog without its window: the six categories, the choices the pages offer,
// the values the controls show (a working copy of the handled keys of the settings table),
// the three profiles, the check of the programs folder, and how a control is spoken.
//
// The window (SettingsDialog) shows a SettingsForm and writes every edit into it; OK hands
// the form's values back into a copy of the caller's settings. Nothing here touches the
// caller's settings object. GUI thread only, like the dialog; the form needs no window and
// its tests run without a display.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings_table.h"

namespace vornix {

// The categories in list order; a category's position is also its page's position.
enum class SettingsCategory { general, voice, sounds, storage, program_start, profile };
inline constexpr SettingsCategory SETTINGS_CATEGORIES[] = {
    SettingsCategory::general, SettingsCategory::voice,         SettingsCategory::sounds,
    SettingsCategory::storage, SettingsCategory::program_start, SettingsCategory::profile,
};
// The English message id of the category's name ("General", "Voice", ...).
const char* category_name(SettingsCategory category);

// The entries a choice shows for a text setting with fixed choices, position by position
// with the row's `choices`: message ids, except the language names, which are shown as they
// are in every interface language.
std::span<const char* const> choice_labels(TextSetting key);
// The entry's text as it is shown (translated unless it is a language name).
std::string choice_label_text(TextSetting key, std::size_t position);

// The profiles, in list order.
struct SettingsProfile {
    std::string_view key;  // "programmer", "game", "default"
    const char* label;     // message id
};
std::span<const SettingsProfile> settings_profiles();

// The values the dialog's controls show. Every handled key is present once the form is
// built: texts with fixed choices hold one of their choices, numbers lie in their row's
// range, "voice_name" is one of the offered voices or the empty text.
class SettingsForm {
public:
    // Fills the form from `stored` (the caller's settings) by the loading rules: a value of
    // the wrong type, a text that is none of its choices and a number outside its range take
    // the row's default, its first choice or the nearest end of the range; a voice not
    // offered leaves no voice selected; with no "after_run_action" (or null) it is derived
    // from "quit_after_run" and "set_conversational_after_run".
    SettingsForm(const Settings& stored, std::vector<std::string> voices);

    const std::vector<std::string>& voices() const { return voices_; }

    bool get(BoolSetting key) const;
    int get(IntSetting key) const;
    // The key of the selected entry.
    std::string get(TextSetting key) const;
    std::string programs_folder() const;
    // Position of the selected entry of a choice, and of the selected voice (-1: none).
    int choice_position(TextSetting key) const;
    int voice_position() const;

    void set(BoolSetting key, bool value);
    // Held within the row's range.
    void set(IntSetting key, int value);
    // A position outside the choices leaves the value as it was.
    void set_choice_position(TextSetting key, int position);
    // -1 or a position outside the voices selects no voice.
    void set_voice_position(int position);
    void set_programs_folder(const std::string& folder);

    // Lays the profile's values onto the form; an unknown key changes nothing.
    void apply_profile(std::string_view key);

    // What confirming did.
    struct Stored {
        Settings settings;             // `stored` with the handled keys written back
        bool language_changed = false; // the language-change notice is due
    };
    // `stored` (the object the dialog was opened with) with every handled key written in
    // the order of the loading rules. "language" is written only when the selected language
    // differs from the one stored (default "cs"); keys the form does not handle, and the
    // older "quit_after_run", pass through unchanged.
    Stored store(const Settings& stored) const;

private:
    Settings values_ = Settings::object();
    std::vector<std::string> voices_;
};

// The settings keys a profile sets, in the order it sets them, onto any settings object:
// the form uses it, and so does the first-start question for the game profile.
void write_profile(Settings& settings, std::string_view key);

// Why a programs folder cannot be used, translated; none when it can. A folder that does
// not exist yet is created with its parents (the loader does the same at start); an empty
// text, a path that is not absolute, a file, and a folder that cannot be created are refused.
std::optional<std::string> check_programs_folder(const std::string& folder);

// The kinds of control the dialog speaks.
enum class ControlKind { list_box, check_box, slider, choice, text_field, button, other };

// How a control is spoken: `label` its accessible label, `value` its value as text (the
// selection, "checked"/"not checked", the number, the text; empty when nothing is
// selected), `has_value` false for a list box or choice without a selection.
// Label and value are joined by ": " when the label is not empty and `include_label` holds.
std::string describe_control(ControlKind kind, const std::string& label, const std::string& value,
                             bool has_value, bool include_label);
// The state word of a check box, translated.
std::string check_box_value(bool checked);
// A slider's spoken number: pitch and rate (0 to 20) are spoken as 0 to 100 in steps of 5.
std::string slider_value(int position, bool scaled);

}  // namespace vornix
