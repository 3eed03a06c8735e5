// The input field's caret table and the reading of INPUT answers.
#include <gtest/gtest.h>

#include "input/input_field.h"

namespace vornix {
namespace {

TEST(CaretKeyAction, EachKeyAtTheEdgesAndInside) {
    struct Case {
        CaretKey key;
        long caret, length;
        CaretAction expected;
    };
    const auto move = [](long to, std::optional<long> speak = std::nullopt) {
        CaretAction a;
        a.move_to = to;
        a.speak_index = speak;
        return a;
    };
    CaretAction beep;
    beep.beep = true;
    CaretAction left_at_start;
    left_at_start.speak_then_beep = 0;
    CaretAction to_end = move(3);
    to_end.beep = true;
    CaretAction home_empty = move(0);
    home_empty.beep = true;
    CaretAction back;
    back.consumed = false;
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

TEST(SplitInputAnswers, CommasSplitEvenInsideQuotes) {
    using V = std::vector<std::u32string>;
    EXPECT_EQ(split_input_answers(U"1, 2 ,3"), (V{U"1", U"2", U"3"}));
    EXPECT_EQ(split_input_answers(U"1,,3"), (V{U"1", U"", U"3"}));
    EXPECT_EQ(split_input_answers(U"\"a,b\""), (V{U"\"a", U"b\""}));
    EXPECT_EQ(split_input_answers(U"Bob"), (V{U"Bob"}));
    EXPECT_EQ(split_input_answers(U"x,"), (V{U"x", U""}));
}

TEST(ReadsAsFloat, NumbersAsAFloatReaderTakesThem) {
    for (const char32_t* good : {U"1", U"-2.", U".5", U"1e3", U"1E-3", U"+4.25e+10", U"NaN",
                                 U"inf", U"-Infinity", U"1_000", U"1_0.0_1", U"0"})
        EXPECT_TRUE(reads_as_float(good)) << std::u32string(good).size();
    for (const char32_t* bad : {U"", U".", U"1.2.3", U"&H10", U"12a", U"e5", U"1e", U"1e+",
                                U"_1", U"1_", U"1__0", U"1._5", U"--1", U"infinit", U"1 2",
                                U"x"})
        EXPECT_FALSE(reads_as_float(bad)) << std::u32string(bad).size();
}

}  // namespace
}  // namespace vornix
