// A running program's keys and the virtual screen without a window: what the key buffer
// receives, the run's control keys, the entry into the screen (the program held, its
// announcement, then the row) and the leaving, and braille chords typed to a run.
#include "app/program_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/braille_keyboard.h"
#include "feature_test_support.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

using testing::FeatureRig;

struct FakeRunWindow : ProgramKeysView, BrailleKeyboardView {
    bool running = true;
    bool paused = false;
    bool input_waiting = false;
    std::u32string output = U"HELLO WORLD\n";
    std::vector<std::string> calls;
    std::vector<char32_t> echoed;

    bool program_running() const override { return running; }
    bool run_paused() const override { return paused; }
    bool input_pending() const override { return input_waiting; }
    void run_or_interrupt() override { calls.push_back("run or interrupt"); }
    void interrupt_program() override { calls.push_back("interrupt"); }
    void resume_program() override { calls.push_back("resume"); }
    void pause_program() override { calls.push_back("pause"); }
    void toggle_window() override { calls.push_back("toggle window"); }
    bool run_shortcut(const KeyPress& key) override { return key.ctrl && key.code == 'U'; }
    void toggle_key_echo() override { calls.push_back("toggle echo"); }
    void echo_during_run(char32_t c) override { echoed.push_back(c); }
    void space_during_run() override { calls.push_back("space"); }
    void type_into_output(char32_t c) override { output.push_back(c); }
    bool shift_down() const override { return false; }
    std::u32string output_text() const override { return output; }
    void hold_output_area() override { calls.push_back("hold output"); }
    void release_output_area() override { calls.push_back("release output"); }
    void focus_after_screen() override { calls.push_back("focus back"); }
    bool focus_in_text_field() const override { return false; }
    void refresh_menus() override {}
};

KeyPress press(int code, bool ctrl = false, bool shift = false) { return KeyPress{code, ctrl, shift, false, 0}; }
KeyPress typed(char32_t c) { return KeyPress{static_cast<int>(c), false, false, false, c}; }

class ProgramKeysTest : public ::testing::Test {
protected:
    FeatureRig rig;
    FakeRunWindow window;
    PronunciationMap pronunciation;
    BrailleKeyboard braille{rig.services(), window};
    ProgramKeys keys{rig.services(), window, braille, pronunciation};
};

TEST_F(ProgramKeysTest, EditingKeysAndCharactersReachTheKeyBuffer) {
    struct Case {
        int code;
        std::u32string buffer;
        bool click;
    };
    const Case cases[] = {{key::enter, U"\r", true},        {key::numpad_enter, U"\r", true},
                          {key::back, U"\b", true},         {key::del, U"\x07", true},
                          {key::escape, U"\x1b", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        rig.sounds.clear();
        EXPECT_FALSE(keys.key_down(press(c.code)));
        EXPECT_EQ(keys.take_key_buffer(), c.buffer);
        EXPECT_EQ(keys.take_key_buffer(), U"");  // read once
        EXPECT_EQ(rig.sounds.size(), c.click ? 1u : 0u);
        if (c.click) EXPECT_TRUE(testing::is_click(rig.sounds[0], 2));
    }
    // A typed character goes into the buffer and is echoed; a second one replaces it.
    EXPECT_FALSE(keys.char_typed(typed(U'x')));
    EXPECT_FALSE(keys.char_typed(typed(U'ž')));
    EXPECT_EQ(keys.take_key_buffer(), U"ž");
    EXPECT_EQ(window.echoed, (std::vector<char32_t>{U'x', U'ž'}));
    // Space alone ends the word typed to the run; control characters do nothing.
    EXPECT_FALSE(keys.char_typed(typed(U' ')));
    EXPECT_FALSE(keys.char_typed(typed(U'\x01')));
    EXPECT_EQ(keys.take_key_buffer(), U"");
    EXPECT_EQ(window.calls, std::vector<std::string>{"space"});
    // While INPUT waits, a character goes into the output area instead.
    window.input_waiting = true;
    keys.char_typed(typed(U'q'));
    EXPECT_EQ(window.output, U"HELLO WORLD\nq");
    EXPECT_EQ(keys.take_key_buffer(), U"");
    // Without a run, the character event goes on.
    window.input_waiting = window.running = false;
    EXPECT_TRUE(keys.char_typed(typed(U'y')));
    // A key code sent directly.
    keys.send_key_code(13, false);
    EXPECT_EQ(keys.take_key_buffer(), U"\r");
    keys.send_key_code(65, true);
    keys.clear_key_buffer();
    EXPECT_EQ(keys.take_key_buffer(), U"");
}

TEST_F(ProgramKeysTest, TheRunsControlKeys) {
    struct Case {
        KeyPress key;
        bool paused;
        const char* call;  // empty: none
        bool goes_on;
    };
    const Case cases[] = {
        {press(key::f1), false, "run or interrupt", false},
        {press(key::f1, false, true), false, "interrupt", false},
        {press(key::function_key(6)), false, "toggle window", false},
        {press(key::function_key(2), false, true), false, "pause", false},
        {press('A'), true, "resume", false},
        {press(key::tab), false, "", false},
        {press('E', true), false, "toggle echo", false},
        {press('U', true), false, "", false},  // a command's shortcut
        {press('A'), false, "", true},         // a letter goes on as a typed character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.code);
        window.calls.clear();
        window.paused = c.paused;
        EXPECT_EQ(keys.key_down(c.key), c.goes_on);
        EXPECT_EQ(window.calls, c.call[0] ? std::vector<std::string>{c.call} : std::vector<std::string>{});
    }
    // Paused, any key also stops the speech at once.
    window.paused = true;
    rig.interrupt.clear();
    keys.key_down(press('B'));
    EXPECT_TRUE(rig.interrupt.is_set());
}

// Ctrl stops the speech at once and tells the speech worker a moment later, unless Ctrl
// was the start of a combination whose command speaks: that speech must not be cut.
TEST_F(ProgramKeysTest, TheDelayedInterruptOfCtrlIsWithdrawnWhenItsCombinationRunsACommand) {
    rig.drop_posted();
    keys.interrupt_speech_soon();
    EXPECT_TRUE(rig.interrupt.is_set());
    keys.keep_speech_after_ctrl();
    rig.run_posted();
    EXPECT_TRUE(rig.speech().empty());
    // Ctrl alone again: the worker is told.
    keys.interrupt_speech_soon();
    rig.run_posted();
    EXPECT_EQ(rig.speech(), std::vector<std::string>{"INTERRUPT"});
}

TEST_F(ProgramKeysTest, TheScreenHoldsTheRunUntilEscape) {
    rig.pause_event.set();
    window.output = U"HELLO WORLD\nREADY\n";
    keys.enter_screen();
    ASSERT_TRUE(keys.screen_active());
    EXPECT_FALSE(rig.pause_event.is_set());  // the program is held
    ASSERT_EQ(rig.sounds.size(), 1u);
    EXPECT_TRUE(testing::is_tone(rig.sounds[0], {290, 435}));
    EXPECT_EQ(rig.said_with_done, std::vector<std::string>{"Virtual screen"});
    EXPECT_EQ(window.calls, std::vector<std::string>{"hold output"});
    // Once the announcement has been heard: the row under the cursor (the last one with text).
    rig.done_calls.at(0)();
    EXPECT_EQ(rig.spoken(), std::vector<std::string>{"READY"});
    keys.enter_screen();  // already shown: nothing
    EXPECT_EQ(rig.said_with_done.size(), 1u);

    // Keys read the screen; a key it has no use for gives the invalid-key tone.
    rig.sounds.clear();
    keys.key_down(press(key::up));
    EXPECT_EQ(rig.spoken(), std::vector<std::string>{"HELLO WORLD"});
    keys.key_down(press('Q'));
    ASSERT_EQ(rig.sounds.size(), 1u);
    EXPECT_TRUE(testing::is_tone(rig.sounds[0], {290}));
    // Ctrl: the speech stops now, and the speech worker is told a moment later.
    rig.interrupt.clear();
    rig.drop_posted();
    keys.screen_key(key::control, true);
    EXPECT_TRUE(rig.interrupt.is_set());
    EXPECT_TRUE(rig.speech().empty());
    rig.run_posted();
    EXPECT_EQ(rig.speech(), std::vector<std::string>{"INTERRUPT"});

    // Escape leaves: the tone then its words, the program goes on, the keys go back.
    rig.sounds.clear();
    window.calls.clear();
    keys.key_down(press(key::escape));
    EXPECT_FALSE(keys.screen_active());
    ASSERT_EQ(rig.sounds.size(), 1u);
    EXPECT_EQ(rig.sounds[0].kind, SoundKind::SOUND_THEN_TTS);
    EXPECT_EQ(rig.sounds[0].text, "End of virtual screen");
    EXPECT_TRUE(rig.pause_event.is_set());
    EXPECT_EQ(window.calls, std::vector<std::string>{"focus back"});
    EXPECT_EQ(keys.take_key_buffer(), U"");  // Escape did not reach the program
}

TEST_F(ProgramKeysTest, LeavingKeepsAPauseAskedMeanwhileAndGivesBackAWaitingInput) {
    rig.pause_event.set();
    window.input_waiting = true;
    keys.enter_screen();
    window.paused = true;  // Shift+F2 meanwhile
    window.calls.clear();
    keys.exit_screen();
    EXPECT_FALSE(rig.pause_event.is_set());
    EXPECT_EQ(window.calls, (std::vector<std::string>{"release output", "focus back"}));
    // Entered while nothing ran: leaving leaves the pause event alone.
    window.running = window.input_waiting = window.paused = false;
    rig.pause_event.clear();
    keys.enter_screen();
    window.calls.clear();
    keys.exit_screen();
    EXPECT_FALSE(rig.pause_event.is_set());
    EXPECT_EQ(window.calls, std::vector<std::string>{"focus back"});
}

TEST_F(ProgramKeysTest, UpAloneOpensTheScreenOnceNoSecondArrowCame) {
    rig.drop_posted();
    EXPECT_TRUE(keys.key_down(press(key::up)));  // armed, and on to the window
    EXPECT_FALSE(keys.screen_active());
    rig.run_posted();
    EXPECT_TRUE(keys.screen_active());
    keys.exit_screen();
    // Left with Up: one combination code, no screen.
    rig.drop_posted();
    keys.key_down(press(key::left));
    keys.key_down(press(key::up));
    rig.run_posted();
    EXPECT_FALSE(keys.screen_active());
    EXPECT_EQ(keys.take_key_buffer(), std::u32string(1, char32_t(133)));
}

TEST_F(ProgramKeysTest, BrailleChordsAreTypedToTheRun) {
    braille.load_table(std::string(VORNIX_TEST_DATA_DIR) + "/../../data/braille_cs.json", {});
    braille.set_mode(KeyboardMode::braille);
    EXPECT_FALSE(keys.key_down(press('F')));
    EXPECT_EQ(keys.take_key_buffer(), U"");
    keys.key_up(press('F'));
    EXPECT_EQ(keys.take_key_buffer(), U"a");
    EXPECT_EQ(window.echoed, std::vector<char32_t>{U'a'});
    // The chord's own character events type nothing.
    EXPECT_TRUE(keys.char_typed(typed(U'f')));
    // Ctrl+B goes to the braille keyboard.
    braille.forget_toggle_time();
    keys.key_down(press('B', true));
    EXPECT_EQ(braille.mode(), KeyboardMode::automatic);
}

}  // namespace
}  // namespace vornix
