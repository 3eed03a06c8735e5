/*
 * Loads the dialog's values from stored settings, lets the controls read and change them, and
 * writes them back on confirmation. The constructor brings the handled keys into values_ through
 * the settings table's readers. Edits and profiles then change values_ alone, until store() lays
 * its values over a copy of the settings it is given. Labels match choices by position, which is
 * how an entry number in a control becomes a stored key and back. Separate functions check the
 * programs folder and build the texts spoken for controls.
 */
#include "dialogs/settings_form.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

namespace fs = std::filesystem;

// Labels position by position with the rows' choices in common/settings_table.h.
constexpr const char* LANGUAGE_LABELS[] = {"Čeština", "English", "Slovenčina"};
constexpr const char* STARTUP_LABELS[] = {N_("Interactive mode"), N_("Main menu"),
                                          N_("Program catalog")};
constexpr const char* UPDATE_CHANNEL_LABELS[] = {N_("Stable versions only"),
                                                 N_("Stable and beta versions (for testers)")};
constexpr const char* AFTER_RUN_LABELS[] = {N_("Go to startup screen"),
                                            N_("Switch to Conversational mode"),
                                            N_("Close application")};
// Only the lengths are compared. Reordering a row's choices without its labels still compiles, and
// the dialog would then show one entry and store another.
static_assert(std::size(LANGUAGE_LABELS) == std::size(setting_choices::language));
static_assert(std::size(STARTUP_LABELS) == std::size(setting_choices::startup_action));
static_assert(std::size(UPDATE_CHANNEL_LABELS) == std::size(setting_choices::update_channel));
static_assert(std::size(AFTER_RUN_LABELS) == std::size(setting_choices::after_run_action));

constexpr SettingsProfile PROFILES[] = {
    {"programmer", N_("Programmer profile")},
    {"game", N_("Game profile")},
    {"default", N_("Default profile")},
};

// The handled keys that are plain check boxes and sliders, in the order of the loading rules
// around the choices, the voice and the folder.
constexpr BoolSetting GENERAL_BOXES[] = {setting::check_updates_on_start,
                                         setting::collect_analytics};
constexpr TextSetting GENERAL_CHOICES[] = {setting::language, setting::startup_action,
                                           setting::update_channel};
constexpr IntSetting VOICE_SLIDERS[] = {setting::voice_pitch, setting::voice_rate,
                                        setting::voice_volume};
constexpr BoolSetting PROGRAM_START_BOXES[] = {setting::run_after_open_from_catalog,
                                               setting::suppress_load_errors_after_loading,
                                               setting::announce_running_on_start};

int position_of(TextSetting key, const std::string& value) {
    const auto choices = key.info().choices;
    const auto found = std::find(choices.begin(), choices.end(), value);
    return found == choices.end() ? -1 : static_cast<int>(found - choices.begin());
}

std::string key_text(auto key) { return std::string(key.key()); }

// "after_run_action" as stored, or derived from the older keys when there is none.
std::string after_run_from(const Settings& stored) {
    const std::string key = key_text(setting::after_run_action);
    // A null counts as missing, so it too leads to the older keys. The object test comes first, so
    // that the lookups after it are reached only on an object.
    const bool present = stored.is_object() && stored.contains(key) && !stored[key].is_null();
    if (present) return read_setting_choice(stored, setting::after_run_action);
    // Asked first, so it wins when both older keys are true: the result is "close", not
    // "conversational".
    if (read_setting(stored, setting::quit_after_run)) return "close";
    if (read_setting(stored, setting::set_conversational_after_run)) return "conversational";
    return "startup_screen";
}

}  // namespace

const char* category_name(SettingsCategory category) {
    switch (category) {
        case SettingsCategory::general: return N_("General");
        case SettingsCategory::voice: return N_("Voice");
        case SettingsCategory::sounds: return N_("Sounds");
        case SettingsCategory::storage: return N_("Storage");
        case SettingsCategory::program_start: return N_("Program start");
        case SettingsCategory::profile: return N_("Profile");
    }
    return "";
}

std::span<const char* const> choice_labels(TextSetting key) {
    // Keys are told apart by their table row. A key without labels ends in an empty span, for
    // which choice_label_text returns an empty text at every position.
    if (key.row == setting::language.row) return LANGUAGE_LABELS;
    if (key.row == setting::startup_action.row) return STARTUP_LABELS;
    if (key.row == setting::update_channel.row) return UPDATE_CHANNEL_LABELS;
    if (key.row == setting::after_run_action.row) return AFTER_RUN_LABELS;
    return {};
}

std::string choice_label_text(TextSetting key, std::size_t position) {
    const auto labels = choice_labels(key);
    if (position >= labels.size()) return "";
    if (key.row == setting::language.row) return labels[position];
    return _(labels[position]);
}

std::span<const SettingsProfile> settings_profiles() { return PROFILES; }

SettingsForm::SettingsForm(const Settings& stored, std::vector<std::string> voices)
    : voices_(std::move(voices)) {
    for (BoolSetting key : GENERAL_BOXES) set(key, read_setting(stored, key));
    for (TextSetting key : GENERAL_CHOICES)
        values_[key_text(key)] = read_setting_choice(stored, key);
    set(setting::voice_enabled, read_setting(stored, setting::voice_enabled));
    // A missing name becomes the empty text, which counts as no voice even if the offered list
    // should contain an empty name.
    const std::string voice = read_setting(stored, setting::voice_name).value_or("");
    const auto found = std::find(voices_.begin(), voices_.end(), voice);
    set_voice_position(voice.empty() || found == voices_.end()
                           ? -1
                           : static_cast<int>(found - voices_.begin()));
    for (IntSetting key : VOICE_SLIDERS) set(key, read_setting(stored, key));
    set(setting::sounds_enabled, read_setting(stored, setting::sounds_enabled));
    set(setting::sound_volume, read_setting(stored, setting::sound_volume));
    set_programs_folder(read_setting(stored, setting::programs_folder).value_or(""));
    for (BoolSetting key : PROGRAM_START_BOXES) set(key, read_setting(stored, key));
    values_[key_text(setting::after_run_action)] = after_run_from(stored);
    set(setting::set_conversational_after_run,
        read_setting(stored, setting::set_conversational_after_run));
}

bool SettingsForm::get(BoolSetting key) const { return read_setting(values_, key); }
int SettingsForm::get(IntSetting key) const { return read_setting(values_, key); }
std::string SettingsForm::get(TextSetting key) const { return read_setting_choice(values_, key); }

std::string SettingsForm::programs_folder() const {
    return read_setting(values_, setting::programs_folder).value_or("");
}

int SettingsForm::choice_position(TextSetting key) const { return position_of(key, get(key)); }

// values_ holds the voice's name, not its position, so it is searched for again. If a name is
// offered twice, the first position is returned.
int SettingsForm::voice_position() const {
    const std::string voice = read_setting(values_, setting::voice_name).value_or("");
    const auto found = std::find(voices_.begin(), voices_.end(), voice);
    if (voice.empty() || found == voices_.end()) return -1;
    return static_cast<int>(found - voices_.begin());
}

void SettingsForm::set(BoolSetting key, bool value) { write_setting(values_, key, value); }

// Loading passes through here as well, so a number from the settings is clamped like an edited
// one. In a row of 0 to 20, 25 is held as 20 and -3 as 0.
void SettingsForm::set(IntSetting key, int value) {
    write_setting(values_, key, std::clamp(value, key.info().min, key.info().max));
}

void SettingsForm::set_choice_position(TextSetting key, int position) {
    const auto choices = key.info().choices;
    // The negative test has to come before the cast to size_t below, where -1 would turn into a
    // huge index.
    if (position < 0 || position >= static_cast<int>(choices.size())) return;
    write_setting(values_, key, std::string(choices[static_cast<std::size_t>(position)]));
}

void SettingsForm::set_voice_position(int position) {
    const bool offered = position >= 0 && position < static_cast<int>(voices_.size());
    write_setting(values_, setting::voice_name,
                  std::optional<std::string>(offered ? voices_[static_cast<std::size_t>(position)]
                                                     : std::string()));
}

void SettingsForm::set_programs_folder(const std::string& folder) {
    write_setting(values_, setting::programs_folder, folder);
}

void SettingsForm::apply_profile(std::string_view key) { write_profile(values_, key); }

SettingsForm::Stored SettingsForm::store(const Settings& stored) const {
    // Working on a copy carries over the keys the form does not handle. Settings that are not an
    // object are replaced by an empty object, so that there is something to write keys into.
    Stored result{stored.is_object() ? stored : Settings::object()};
    Settings& out = result.settings;
    for (BoolSetting key : GENERAL_BOXES) write_setting(out, key, get(key));
    // The language stored before is any text, also one that is not offered ("es").
    const std::string language = get(setting::language);
    // Compared with the raw stored text, not with the choice it was loaded as. No offered language
    // equals a stored "es", so confirming writes the one shown and reports a change even if the
    // user touched nothing. With nothing stored the default "cs" is read, so leaving "cs" selected
    // writes no key.
    if (language != read_setting(stored, setting::language)) {
        write_setting(out, setting::language, language);
        result.language_changed = true;
    }
    write_setting(out, setting::startup_action, get(setting::startup_action));
    write_setting(out, setting::update_channel, get(setting::update_channel));
    write_setting(out, setting::voice_enabled, get(setting::voice_enabled));
    // No selection is written as an empty text. A stored voice that was not offered when the form
    // was built is therefore overwritten, not kept.
    write_setting(out, setting::voice_name,
                  std::optional<std::string>(read_setting(values_, setting::voice_name).value_or("")));
    for (IntSetting key : VOICE_SLIDERS) write_setting(out, key, get(key));
    write_setting(out, setting::sounds_enabled, get(setting::sounds_enabled));
    write_setting(out, setting::sound_volume, get(setting::sound_volume));
    write_setting(out, setting::programs_folder, programs_folder());
    for (BoolSetting key : PROGRAM_START_BOXES) write_setting(out, key, get(key));
    // Writes a derived choice too. Once this key is present, after_run_from takes it and no longer
    // looks at quit_after_run, which stays in the settings as it was.
    write_setting(out, setting::after_run_action, get(setting::after_run_action));
    write_setting(out, setting::set_conversational_after_run,
                  get(setting::set_conversational_after_run));
    return result;
}

// "game" and "programmer" set the same five keys, so changing from one to the other leaves nothing
// of the first behind; "default" resets a wider set. No branch touches language, voice_name or
// programs_folder, so the user's own picks there survive.
void write_profile(Settings& s, std::string_view key) {
    if (key == "game" || key == "programmer") {
        const bool game = key == "game";
        write_setting(s, setting::startup_action, game ? "catalog" : "conversational");
        write_setting(s, setting::run_after_open_from_catalog, game);
        write_setting(s, setting::suppress_load_errors_after_loading, game);
        write_setting(s, setting::announce_running_on_start, !game);
        write_setting(s, setting::after_run_action, game ? "startup_screen" : "conversational");
    } else if (key == "default") {
        write_setting(s, setting::check_updates_on_start, true);
        write_setting(s, setting::collect_analytics, true);
        write_setting(s, setting::startup_action, "conversational");
        write_setting(s, setting::update_channel, "stable");
        write_setting(s, setting::voice_enabled, true);
        for (IntSetting slider : VOICE_SLIDERS) write_setting(s, slider, slider.info().default_int);
        write_setting(s, setting::sounds_enabled, true);
        write_setting(s, setting::sound_volume, setting::sound_volume.info().default_int);
        write_setting(s, setting::run_after_open_from_catalog, false);
        write_setting(s, setting::suppress_load_errors_after_loading, false);
        write_setting(s, setting::announce_running_on_start, true);
        write_setting(s, setting::after_run_action, "startup_screen");
        // The older key is true although after_run_action says "startup_screen". Loading prefers
        // after_run_action when it is present, so the form still shows "startup_screen".
        write_setting(s, setting::set_conversational_after_run, true);
    }
}

// Tests the text first, then the form of the path, and the disk last. A missing folder is created
// on the way, so a call can leave new folders behind even if the caller then drops the setting.
std::optional<std::string> check_programs_folder(const std::string& folder) {
    if (folder.empty()) return _("Enter the folder for saved programs.");
    const fs::path path(folder);
    if (!path.is_absolute())
        return format_message(_("The folder for saved programs must be a full path: %s"), {folder});
    std::error_code ec;
    // The error_code overload keeps a failed lookup from throwing. A path that does not exist
    // gives a not-found status and goes on to the creation below.
    const fs::file_status status = fs::status(path, ec);
    if (fs::exists(status)) {
        if (fs::is_directory(status)) return std::nullopt;
        return format_message(_("This is not a folder: %s"), {folder});
    }
    // The return value is not used, because it is false also when the folder already exists. The
    // error code and a fresh look at the path decide; ec is tested first, since is_directory
    // overwrites it.
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec))
        return format_message(_("The folder for saved programs cannot be created: %s"),
                              {folder});
    return std::nullopt;
}

std::string describe_control(ControlKind kind, const std::string& label, const std::string& value,
                             bool has_value, bool include_label) {
    const bool with_label = include_label && !label.empty();
    auto joined = [&] { return label + ": " + value; };
    switch (kind) {
        case ControlKind::list_box:
            if (with_label) return has_value ? joined() : label;
            if (has_value) return value;
            // A list without a selection still has to say something: its label, even when the
            // caller asked to leave it out, or a general word when it has none.
            return label.empty() ? _("List") : label;
        case ControlKind::check_box:
        case ControlKind::slider:
        case ControlKind::choice:
        case ControlKind::text_field:
            // has_value plays no part here. A slider labelled "Pitch" with the value "35" is
            // spoken as "Pitch: 35", or as "35" without the label.
            return with_label ? joined() : value;
        case ControlKind::button:
            // A button has no value to say, so its label is returned even when include_label is
            // false.
            return label;
        case ControlKind::other:
            return include_label ? label : std::string();
    }
    return label;
}

std::string check_box_value(bool checked) { return checked ? _("checked") : _("not checked"); }

// Position 7 gives "35" when scaled and "7" when not; scaled, the ends 0 and 20 give "0" and
// "100".
std::string slider_value(int position, bool scaled) {
    return std::to_string(scaled ? position * 5 : position);
}

}  // namespace vornix
