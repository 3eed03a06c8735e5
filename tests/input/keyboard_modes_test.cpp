// The echo and keyboard toggles: their cycles, their shared debounce, and when braille is in
// force.
#include <gtest/gtest.h>

#include "input/keyboard_modes.h"

namespace vornix {
namespace {

TEST(ModeCycles, EachToggleVisitsEveryModeInOrder) {
    EXPECT_EQ(next_key_echo_mode(KeyEchoMode::voice), KeyEchoMode::sound);
    EXPECT_EQ(next_key_echo_mode(KeyEchoMode::sound), KeyEchoMode::words);
    EXPECT_EQ(next_key_echo_mode(KeyEchoMode::words), KeyEchoMode::voice);
    EXPECT_EQ(next_keyboard_mode(KeyboardMode::classic), KeyboardMode::braille);
    EXPECT_EQ(next_keyboard_mode(KeyboardMode::braille), KeyboardMode::automatic);
    EXPECT_EQ(next_keyboard_mode(KeyboardMode::automatic), KeyboardMode::classic);
}

TEST(ToggleDebounce, OneToggleAcceptedPerPeriod) {
    // Times as seconds of a steady clock; the first toggle is accepted whatever the time.
    struct Step {
        double now;
        bool accepted;
    };
    const Step steps[] = {
        {1000.0, true},   // the first
        {1000.5, false},  // within the period of the accepted one
        {1000.99, false},
        {1001.0, true},   // a whole period later
        {1001.2, false},  // the refused ones do not extend the period
        {1001.7, false},
        {1002.0, true},
    };
    ToggleDebounce debounce(1.0);
    for (const Step& s : steps) EXPECT_EQ(debounce.accept(s.now), s.accepted) << s.now;
    debounce.forget();
    EXPECT_TRUE(debounce.accept(1002.1));
    EXPECT_FALSE(debounce.accept(1002.2));
}

TEST(BrailleActive, ByKeyboardModeFocusAndInlineInput) {
    struct Case {
        KeyboardMode mode;
        bool focus_in_text_field, inline_input, active;
    };
    const Case cases[] = {
        {KeyboardMode::classic, false, false, false},
        {KeyboardMode::classic, true, false, false},
        {KeyboardMode::braille, true, false, true},
        {KeyboardMode::braille, false, true, true},
        {KeyboardMode::automatic, false, false, true},
        {KeyboardMode::automatic, true, false, false},
        {KeyboardMode::automatic, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_braille_active(c.mode, c.focus_in_text_field, c.inline_input), c.active)
            << mode_name(c.mode) << c.focus_in_text_field << c.inline_input;
}

}  // namespace
}  // namespace vornix
