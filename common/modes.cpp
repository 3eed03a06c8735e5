/*
 * Converts modes to and from their names through one table per enum, so both directions agree. The
 * public functions only pick the table; two templates search it from the top and deduce its
 * length.
 */
#include "common/modes.h"

namespace vornix {

namespace {

template <typename Mode, size_t N>
std::optional<Mode> from_name(const std::pair<Mode, std::string_view> (&table)[N],
                              std::string_view name) {
    for (const auto& [mode, text] : table)
        if (text == name) return mode;
    // The match is exact and case-sensitive; an unknown name is left for the caller to handle.
    return std::nullopt;
}

template <typename Mode, size_t N>
std::string_view to_name(const std::pair<Mode, std::string_view> (&table)[N], Mode mode) {
    for (const auto& [m, text] : table)
        if (m == mode) return text;
    // A value outside the table gets the first row's name, so the result is never empty.
    return table[0].second;
}

constexpr std::pair<ActiveMode, std::string_view> kActiveModes[] = {
    {ActiveMode::conversational, "conversational"}, {ActiveMode::editor, "editor"}};
// "slova" is the word echo's stored name.
constexpr std::pair<KeyEchoMode, std::string_view> kKeyEchoModes[] = {
    {KeyEchoMode::voice, "voice"}, {KeyEchoMode::sound, "sound"}, {KeyEchoMode::words, "slova"}};
constexpr std::pair<KeyboardMode, std::string_view> kKeyboardModes[] = {
    {KeyboardMode::classic, "classic"},
    {KeyboardMode::braille, "braille"},
    {KeyboardMode::automatic, "automatic"}};

}  // namespace

std::string_view mode_name(ActiveMode mode) { return to_name(kActiveModes, mode); }
std::string_view mode_name(KeyEchoMode mode) { return to_name(kKeyEchoModes, mode); }
std::string_view mode_name(KeyboardMode mode) { return to_name(kKeyboardModes, mode); }
std::optional<ActiveMode> active_mode_from_name(std::string_view name) {
    return from_name(kActiveModes, name);
}
// Takes the stored names, so "slova" gives KeyEchoMode::words while "words" gives nothing.
std::optional<KeyEchoMode> key_echo_mode_from_name(std::string_view name) {
    return from_name(kKeyEchoModes, name);
}
std::optional<KeyboardMode> keyboard_mode_from_name(std::string_view name) {
    return from_name(kKeyboardModes, name);
}

}  // namespace vornix
