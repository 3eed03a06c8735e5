/*
 * Turns the release of chord keys into text and keeps the keyboard type that decides whether keys
 * count as chords. A release goes to the key state, which gives back a completed chord or nothing,
 * and the table's handler then translates the chord. Focus and pending input are asked of the view
 * on each query, so the answer follows the window without being stored here.
 */
#include "app/braille_keyboard.h"

#include <chrono>

#include "app/speech.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

namespace {

// The toggles' clock: a steady one, since a wall clock set back would refuse every toggle
// until it had caught up again.
double toggle_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

BrailleKeyboard::BrailleKeyboard(FeatureServices services, BrailleKeyboardView& view)
    : services_(std::move(services)), view_(view) {}

void BrailleKeyboard::load_table(const std::string& table_path,
                                 std::function<void(const std::string& message)> notify) {
    // Dropped before the new one is built: if the constructor throws, the assignment below never
    // happens and the previous language's table would otherwise stay in use.
    handler_.reset();
    handler_ = std::make_unique<BrailleInputHandler>(
        table_path, [this](SoundRequest click) { services_.sound(std::move(click)); },
        std::move(notify));
}

bool BrailleKeyboard::accept_toggle() { return debounce_.accept(toggle_clock_seconds()); }

void BrailleKeyboard::toggle() {
    // Asked before anything changes, so a refused press neither moves to the next type nor speaks.
    if (!accept_toggle()) return;
    set_mode(next_keyboard_mode(mode_));
}

void BrailleKeyboard::set_mode(KeyboardMode mode) {
    if (mode == mode_) return;
    // Stored before the menus are refreshed, so a view that reads mode() there sees the new type.
    mode_ = mode;
    const std::string name = mode == KeyboardMode::classic   ? _("Standard")
                             : mode == KeyboardMode::braille ? _("Braille")
                                                             : _("Automatic");
    if (services_.tts_queue) announce_on(*services_.tts_queue, format_message(_("%s keyboard"), {name}));
    view_.refresh_menus();
}

bool BrailleKeyboard::active() const {
    return is_braille_active(mode_, view_.focus_in_text_field(), view_.input_pending());
}

void BrailleKeyboard::reset_prefix() {
    if (handler_ && active()) handler_->reset_prefix_state();
}

// The callers update the key state before this runs, so releases are tracked even without a table.
// No chord, no table and an empty translation all come out as nothing.
std::optional<std::u32string> BrailleKeyboard::typed(const std::optional<std::set<int>>& chord) {
    if (!chord || !handler_) return std::nullopt;
    std::optional<std::u32string> text = handler_->process_chord(*chord);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::optional<std::u32string> BrailleKeyboard::key_up_in_field(int key_code) {
    return typed(keys_.key_up_in_field(key_code));
}

std::optional<std::u32string> BrailleKeyboard::key_up_in_editor(int key_code, bool is_space) {
    return typed(keys_.key_up_in_editor(key_code, is_space));
}

std::optional<std::u32string> BrailleKeyboard::key_up_on_window(int key_code, bool skip) {
    return typed(keys_.key_up_on_window(key_code, skip));
}

std::optional<std::u32string> BrailleKeyboard::process_chord(const std::set<int>& key_codes) {
    if (!handler_) return std::nullopt;
    // Passed on as it comes: unlike in typed, an empty text is not turned into nothing.
    return handler_->process_chord(key_codes);
}

}  // namespace vornix
