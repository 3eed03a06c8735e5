// The input field's keys, its caret table and the reading of INPUT answers.
#include <gtest/gtest.h>

#include "input/input_field.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

// Checks the functions that decide what a key or an answer line means, without a window or a
// control. A key goes to input_field_key, which picks an action from the key, Ctrl and the state
// of the field. For caret keys the action carries a CaretKey, and caret_key_action turns that,
// with the caret and the text length, into a move, a character to speak or a beep. The other
// functions tell which character a char event types, split an INPUT line at its commas and decide
// whether a piece reads as a number.
TEST(CaretKeyAction, EachKeyAtTheEdgesAndInside) {
    struct Case {
        CaretKey key;
        // The caret runs from 0 to length. At length it stands after the last character, where
        // there is nothing to speak or delete.
        long caret, length;
        CaretAction expected;
    };
    // Builds a move with an optional character to speak. Left out, it stays nullopt, which means a
    // silent move. The other fields keep their defaults.
    const auto move = [](long to, std::optional<long> speak = std::nullopt) {
        CaretAction a;
        a.move_to = to;
        a.speak_index = speak;
        return a;
    };
    CaretAction beep;
    beep.beep = true;
    CaretAction left_at_start;
    // This is the index of the character to speak, not a flag, so 0 means the first character.
    left_at_start.speak_then_beep = 0;
    // The 3 is the length used in the End row, so the caret goes behind the last character.
    CaretAction to_end = move(3);
    to_end.beep = true;
    CaretAction home_empty = move(0);
    home_empty.beep = true;
    CaretAction back;
    // The key must reach the control, which does the deleting itself.
    back.consumed = false;
    // Back removes the character before the caret, so at caret 2 that is index 1. Delete removes
    // the one at the caret, index 2.
    back.speak_later = 1;
    CaretAction del = back;
    del.speak_later = 2;
    const Case cases[] = {
        {CaretKey::Left, 2, 3, move(1, 1)},
        {CaretKey::Left, 0, 3, left_at_start},  // the first character, then the beep
        {CaretKey::Left, 0, 0, beep},
        {CaretKey::Right, 0, 3, move(1, 1)},
        {CaretKey::Right, 2, 3, move(3)},       // onto the end: nothing spoken
        {CaretKey::Right, 3, 3, beep},
        {CaretKey::Right, 0, 0, beep},
        {CaretKey::Home, 2, 3, move(0, 0)},
        {CaretKey::Home, 0, 0, home_empty},
        {CaretKey::End, 1, 3, to_end},          // the beep even from inside the text
        {CaretKey::Back, 2, 3, back},           // the control deletes; spoken afterwards
        {CaretKey::Back, 0, 3, beep},
        {CaretKey::Delete, 2, 3, del},
        {CaretKey::Delete, 3, 3, beep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.key) << " at " << c.caret << " of " << c.length);
        EXPECT_EQ(caret_key_action(c.key, c.caret, c.length), c.expected);
    }
}

TEST(InputFieldKey, WhatEachKeyDoesInEachState) {
    using A = FieldKeyAction;
    FieldKeyState plain;
    FieldKeyState line_edit;
    line_edit.line_edit_mode = true;
    FieldKeyState locked;
    // A value other than 0 keeps Up and Down from opening the virtual screen.
    locked.virtual_screen_lock = 1;
    FieldKeyState screen;
    screen.virtual_screen_active = true;
    struct Case {
        int key;
        bool ctrl;
        FieldKeyState state;
        FieldKey expected;
    };
    // The second value of an expected result is given just for caret actions. Line edit mode
    // changes Enter and Escape but not the caret keys or the Ctrl switches. E and B are switches
    // with Ctrl alone, and Ctrl with another letter is passed on.
    const Case cases[] = {
        {key::tab, false, plain, {A::swallow}},
        {key::control, false, plain, {A::interrupt_speech}},
        {key::up, false, plain, {A::enter_virtual_screen}},
        {key::down, false, locked, {A::click}},   // the switch keeps it shut: a click only
        {key::up, false, line_edit, {A::enter_virtual_screen}},
        {key::escape, false, plain, {A::swallow}},
        {key::escape, false, line_edit, {A::cancel_line_edit}},
        {key::left, false, plain, {A::caret, CaretKey::Left}},
        {key::right, false, plain, {A::caret, CaretKey::Right}},
        {key::home, false, plain, {A::caret, CaretKey::Home}},
        {key::end, false, line_edit, {A::caret, CaretKey::End}},
        {key::back, false, plain, {A::caret, CaretKey::Back}},
        {key::del, false, plain, {A::caret, CaretKey::Delete}},
        {key::enter, false, plain, {A::submit_line}},
        {key::numpad_enter, false, plain, {A::submit_line}},
        {key::enter, false, line_edit, {A::finish_line_edit}},
        {'E', true, plain, {A::toggle_echo}},
        {'B', true, line_edit, {A::toggle_keyboard}},
        {'E', false, plain, {A::pass_on}},
        {'A', true, plain, {A::pass_on}},
        {key::space, false, plain, {A::pass_on}},
        {key::shift, false, plain, {A::pass_on}},
        // While the virtual screen is shown, its own table serves every key of the field.
        {key::enter, false, screen, {A::virtual_screen}},
        {'E', true, screen, {A::virtual_screen}},
        {key::control, false, screen, {A::virtual_screen}},
        {key::escape, false, screen, {A::virtual_screen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.ctrl ? " with Ctrl" : ""));
        EXPECT_EQ(input_field_key(c.key, c.ctrl, c.state), c.expected);
    }
}

// The character a char event types, as the input field and the entry dialogs echo it.
TEST(TypedCharacter, CharactersAreTypedControlCodesDeleteAndKeysWithoutOneAreNot) {
    struct Case {
        int key_code;
        char32_t unicode;
        std::optional<char32_t> typed;
    };
    // The character is looked at first. Ctrl+A gives 1, a control code, and types nothing although
    // its key code 'A' would fit in a byte. The key code counts just when the character is 0, as
    // for '1'.
    const Case cases[] = {
        {'A', U'a', U'a'},
        {' ', U' ', U' '},
        {0, U'ř', U'ř'},
        {'1', 0, U'1'},                       // a key code alone, within one byte
        {key::enter, 13, std::nullopt},
        {key::back, 8, std::nullopt},
        {'A', 1, std::nullopt},               // Ctrl+A
        {key::del, 127, std::nullopt},        // Delete, as GTK gives it
        {key::del, 0, std::nullopt},
        {key::function_key(5), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The cast prints the character as a number, which stays readable for control codes.
        SCOPED_TRACE(testing::Message() << "key " << c.key_code << " character " << uint32_t(c.unicode));
        EXPECT_EQ(typed_character(c.key_code, c.unicode), c.typed);
    }
}

TEST(SplitInputAnswers, CommasSplitEvenInsideQuotes) {
    using V = std::vector<std::u32string>;
    // Spaces around a piece are dropped.
    EXPECT_EQ(split_input_answers(U"1, 2 ,3"), (V{U"1", U"2", U"3"}));
    // An empty piece is kept, so the answers after it still meet their own variables. There is one
    // piece more than there are commas, also after a comma at the end.
    EXPECT_EQ(split_input_answers(U"1,,3"), (V{U"1", U"", U"3"}));
    EXPECT_EQ(split_input_answers(U"\"a,b\""), (V{U"\"a", U"b\""}));
    EXPECT_EQ(split_input_answers(U"Bob"), (V{U"Bob"}));
    EXPECT_EQ(split_input_answers(U"x,"), (V{U"x", U""}));
}

TEST(ReadsAsFloat, NumbersAsAFloatReaderTakesThem) {
    // A digit is needed before or after the point, so "-2." and ".5" pass. An underscore may stand
    // between two digits.
    for (const char32_t* good : {U"1", U"-2.", U".5", U"1e3", U"1E-3", U"+4.25e+10", U"NaN",
                                 U"inf", U"-Infinity", U"1_000", U"1_0.0_1", U"0"})
        EXPECT_TRUE(reads_as_float(good)) << std::u32string(good).size();
    // Each fails for a reason of its own: "e5" has no digits before the exponent, "1e+" has none
    // after it, and "1__0" and "1._5" have an underscore without a digit on both sides.
    for (const char32_t* bad : {U"", U".", U"1.2.3", U"&H10", U"12a", U"e5", U"1e", U"1e+",
                                U"_1", U"1_", U"1__0", U"1._5", U"--1", U"infinit", U"1 2",
                                U"x"})
        EXPECT_FALSE(reads_as_float(bad)) << std::u32string(bad).size();
}

}  // namespace
}  // namespace vornix
