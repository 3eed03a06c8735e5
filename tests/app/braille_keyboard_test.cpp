// The braille keys without a window: the keyboard types with their announcement and shared
// debounce, when chords are read, and the chords of the field, the editor and the window.
#include "app/braille_keyboard.h"

#include <gtest/gtest.h>

#include <string>

#include "feature_test_support.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

using testing::FeatureRig;

const std::string kTable = std::string(VORNIX_TEST_DATA_DIR) + "/../../data/braille_cs.json";

struct FakeBrailleView : BrailleKeyboardView {
    bool in_text_field = true;
    bool input_waiting = false;
    int refreshes = 0;
    bool focus_in_text_field() const override { return in_text_field; }
    bool input_pending() const override { return input_waiting; }
    void refresh_menus() override { ++refreshes; }
};

class BrailleKeyboardTest : public ::testing::Test {
protected:
    FeatureRig rig;
    FakeBrailleView view;
    BrailleKeyboard braille{rig.services(), view};
};

TEST_F(BrailleKeyboardTest, TypesAreAnnouncedOnceAndTheToggleSharesTheDebounce) {
    EXPECT_EQ(braille.mode(), KeyboardMode::classic);
    braille.set_mode(KeyboardMode::classic);  // the type in force: nothing
    EXPECT_TRUE(rig.speech().empty());
    EXPECT_EQ(view.refreshes, 0);

    braille.toggle();
    EXPECT_EQ(braille.mode(), KeyboardMode::braille);
    EXPECT_EQ(rig.speech(), std::vector<std::string>{"SPEAK_BLOCKING Braille keyboard"});
    EXPECT_EQ(view.refreshes, 1);
    // A second Ctrl+B, or the echo's Ctrl+E, at once: refused.
    braille.toggle();
    EXPECT_FALSE(braille.accept_toggle());
    EXPECT_EQ(braille.mode(), KeyboardMode::braille);
    braille.forget_toggle_time();
    braille.toggle();
    EXPECT_EQ(braille.mode(), KeyboardMode::automatic);
    EXPECT_EQ(rig.speech(), std::vector<std::string>{"SPEAK_BLOCKING Automatic keyboard"});
    braille.set_mode(KeyboardMode::classic);
    EXPECT_EQ(rig.speech(), std::vector<std::string>{"SPEAK_BLOCKING Standard keyboard"});
    EXPECT_EQ(view.refreshes, 3);
}

TEST_F(BrailleKeyboardTest, ChordsTypeWhereBrailleIsActive) {
    braille.load_table(kTable, {});
    ASSERT_TRUE(braille.has_table());
    EXPECT_TRUE(braille.is_table_key('F'));
    EXPECT_FALSE(braille.is_chord_key('F'));  // the standard keyboard
    braille.set_mode(KeyboardMode::automatic);
    EXPECT_FALSE(braille.is_chord_key('F'));  // automatic, in a text field
    view.in_text_field = false;
    EXPECT_TRUE(braille.is_chord_key('F'));
    view.in_text_field = true;
    braille.set_mode(KeyboardMode::braille);
    EXPECT_TRUE(braille.is_chord_key('F'));
    EXPECT_FALSE(braille.is_chord_key('Q'));

    // The field: the chord ends when its last key is let go.
    braille.key_down('F');
    braille.key_down('D');
    EXPECT_EQ(braille.key_up_in_field('F'), std::nullopt);
    EXPECT_EQ(braille.key_up_in_field('D'), U"b");
    // The window and the editor: at the first release.
    braille.key_down('F');
    EXPECT_EQ(braille.key_up_on_window('F', false), U"a");
    braille.key_down('F');
    braille.key_down('J');
    EXPECT_EQ(braille.key_up_in_editor('J', false), U"c");
    EXPECT_EQ(braille.key_up_in_editor('F', false), std::nullopt);
    // Space that ended an arrow combination types nothing.
    braille.key_down(key::space);
    EXPECT_EQ(braille.key_up_on_window(key::space, true), std::nullopt);
    EXPECT_EQ(braille.process_chord({'F', 'D'}), U"b");
    braille.reset_keys();
    EXPECT_TRUE(braille.key_state().is_reset());
}

TEST_F(BrailleKeyboardTest, WithoutAUsableTableNoKeyIsAChordKey) {
    braille.set_mode(KeyboardMode::braille);
    EXPECT_FALSE(braille.has_table());
    EXPECT_FALSE(braille.is_chord_key('F'));
    EXPECT_EQ(braille.process_chord({'F'}), std::nullopt);
    braille.reset_prefix();  // nothing to reset

    std::vector<std::string> notices;
    braille.load_table(std::string(VORNIX_TEST_DATA_DIR) + "/no such table.json",
                       [&](const std::string& message) { notices.push_back(message); });
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind("ERROR: Failed to load or process the Braille table file:", 0), 0u) << notices[0];
    EXPECT_FALSE(braille.is_chord_key('F'));
}

}  // namespace
}  // namespace vornix
