// The statements whose effects lie outside BASIC's sight: memory, ports, the print position
// handed to the host, and the callbacks of LIST, EDIT, KEY$, ERASE and DEF FN's record.
#include "basic/memory_map.h"
#include "statements_support.h"

namespace vornix::test {
namespace {

class SimpleStatements : public StatementFixture {};

TEST_F(SimpleStatements, PokeIntoTheProgramImageRebuildsTheProgram) {
    load("10 DATA 1, 2\n20 READ A\n30 PRINT A\n");
    // Any value other than 0 will do here; it makes the reset of the DATA position visible below.
    interp_.data_pointer = 1;
    ASSERT_TRUE(interp_._is_program_ram_address(257));
    // Line 20's number, in its record's bytes 2 and 3, becomes 21.
    const int64_t second_record = memory_.peek(257) + 256 * memory_.peek(258);
    direct("POKE " + std::to_string(second_record + 2) + ", 21");
    EXPECT_EQ(output_, "");
    EXPECT_EQ(listing(), "10 DATA 1, 2\n21 READ A\n30 PRINT A\n");
    EXPECT_EQ(editor_updates_, 1);
    EXPECT_EQ(interp_.data_pointer, 0);
    // The image keeps the poked bytes; it is not written again from the lines.
    EXPECT_EQ(memory_.peek(second_record + 2), 21);
    EXPECT_FALSE(interp_._program_ram_dirty);
}

// Rejected POKEs must leave memory alone too: cell 5 is still 0 after a value of 256 and after a
// missing value.
TEST_F(SimpleStatements, PokeOutsideTheImageTouchesOnlyTheCell) {
    load("10 PRINT 1\n");
    direct("POKE 40000, 7");
    EXPECT_EQ(memory_.peek(40000), 7);
    EXPECT_EQ(editor_updates_, 0);
    direct("POKE 70000, 1");
    direct("POKE 5, 256");
    direct("POKE 5");
    EXPECT_EQ(output_,
              "ERROR: The address must be an integer in the range 0-65535.\n"
              "ERROR: The value must be an integer in the range 0-255\n"
              "ERROR: Invalid POKE syntax: 'address, value' expected.\n");
    EXPECT_EQ(memory_.peek(5), 0);
    direct("POKE , 9");  // an omitted address counts as 0
    EXPECT_EQ(memory_.peek(0), 9);
}

TEST_F(SimpleStatements, OutReducesPortAndDataToTheirLowBits) {
    // Port 65537 wraps to 1. The data bytes go to the same port in turn, 256 reduced to 0 and then
    // 3, so 3 is what remains. In the next line -1 becomes port 65535 and data 255.
    direct("OUT 65537, 256, 3");
    direct("OUT -1, -1");
    EXPECT_EQ(interp_.port_state.at(1), 3);
    EXPECT_EQ(interp_.port_state.at(65535), 255);
    direct("OUT 5");
    EXPECT_EQ(output_, "ERROR: OUT command requires at least two arguments: OUT port, data.\n");
    // This port ends the machine: the exception passes through the typed command instead of being
    // printed as an error.
    EXPECT_THROW(direct("OUT 186, 1"), BasicShutdown);
}

TEST_F(SimpleStatements, CursorClampsAndIsHandedToTheNextPrint) {
    std::vector<std::pair<std::optional<int>, std::optional<int>>> positions;
    interp_.output_callback = [&](const std::string& text, const OutputOptions& o) {
        output_ += text;
        positions.emplace_back(o.cursor_row, o.cursor_col);
    };
    // CURSOR takes the column first, while the recorded pairs hold the row first. Column 100 is
    // cut to 79 and row -5 to 0; 3.9 loses its fraction and the text " 2 " reads as 2. The third
    // PRINT gets no position, because each one is used up by the PRINT after it.
    run_program("10 CURSOR 100, -5: PRINT \"A\"\n20 CURSOR 3.9, \" 2 \": PRINT \"B\"\n30 PRINT \"C\"\n");
    ASSERT_EQ(positions.size(), 3u);
    EXPECT_EQ(positions[0], std::make_pair(std::optional<int>(0), std::optional<int>(79)));
    EXPECT_EQ(positions[1], std::make_pair(std::optional<int>(2), std::optional<int>(3)));
    EXPECT_EQ(positions[2], std::make_pair(std::optional<int>(), std::optional<int>()));
}

TEST_F(SimpleStatements, ListSpeaksAtThePitchAndStopsWhenInterrupted) {
    load("10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n40 PRINT 4\n");
    std::vector<std::pair<bool, std::optional<std::string>>> states;
    interp_.set_running_state_callback = [&](bool running, std::optional<std::string> reason) {
        states.emplace_back(running, reason);
    };
    // LIST 25 starts at the first line numbered 25 or higher, here 30. The pitch is recorded once
    // for each line listed, hence two entries of 80.
    direct("PITCH 80: LIST 25");
    EXPECT_EQ(output_, "30 PRINT 3\n40 PRINT 4\n");
    EXPECT_EQ(pitches_, (std::vector<int>{80, 80}));
    EXPECT_TRUE(states.empty());  // a typed command already counts as running

    // Not running (as after a load from the editor): the listing is announced as a run.
    output_.clear();
    interp_.output_callback = [&](const std::string& text, const OutputOptions&) {
        output_ += text + "\n";
        if (text.rfind("20", 0) == 0) interp_.stop();
    };
    // Calling the handler directly avoids the typed-command path, which would already count as
    // running and so suppress the two state reports.
    interp_._handle_standard_command(text_to_lines(U"LIST")[0].tokens, VornixBasicLine(std::nullopt, {}), 0);
    EXPECT_EQ(output_, "10 PRINT 1\n20 PRINT 2\n");
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0], std::make_pair(true, std::optional<std::string>()));
    EXPECT_EQ(states[1], std::make_pair(false, std::optional<std::string>()));
}

TEST_F(SimpleStatements, ListOfNothingPrintsOneEmptyLine) {
    // Both an empty program and a start number past the last line give one line break each, which
    // makes the two at the front of the expected output.
    interp_.reset();
    direct("LIST");
    load("10 PRINT 1\n");
    direct("LIST 100");
    direct("LIST \"x\"");
    EXPECT_EQ(output_, "\n\nERROR: LIST: invalid parameter.\n");
}

TEST_F(SimpleStatements, EditHandsTheLineToTheInputField) {
    std::vector<std::string> edited;
    interp_.prepare_line_edit_callback = [&](const std::string& text) { edited.push_back(text); };
    load("10 PRINT 1\n20 GOTO 10\n");
    direct("EDIT 20.9");
    direct("EDIT 30");
    direct("EDIT");
    direct("EDIT \"x\"");
    EXPECT_EQ(edited, std::vector<std::string>{"20 GOTO 10"});
    EXPECT_EQ(output_,
              "ERROR: Line 30 does not exist.\n"
              "ERROR: Syntax error: EDIT requires a line number.\n"
              "ERROR: Syntax error: EDIT requires a line number.\n");
}

TEST_F(SimpleStatements, ModeKeyEraseAndRandomize) {
    // 1.5 is cut to 1 and accepted. The two rejected commands that follow must leave the mode at
    // 1.
    direct("MODE 1.5");
    EXPECT_EQ(interp_.output_mode, 1);
    direct("MODE 2");
    direct("MODE");
    EXPECT_EQ(interp_.output_mode, 1);

    int keys = 0;
    interp_.key_callback = [&] {
        ++keys;
        return std::u32string(U"k");
    };
    // Used as a statement, KEY$ still asks the host for a key, and the result is dropped without
    // being printed.
    direct("KEY$");
    EXPECT_EQ(keys, 1);

    direct("ERASE");
    int erased = 0;
    interp_.erase_callback = [&] { ++erased; };
    direct("ERASE");
    EXPECT_EQ(erased, 1);
    direct("RANDOMIZE 5");
    EXPECT_EQ(output_,
              "ERROR: Invalid value for MODE. Use 0 or 1.\n"
              "ERROR: MODE command requires argument 0 or 1.\n"
              "ERASE: (callback is not defined)\n"
              "Random number generator initialized.\n");
}

TEST_F(SimpleStatements, DefFnStoresTheNameParameterKeyAndBody) {
    // The function name and the parameter are stored in upper case, but the body keeps its tokens
    // as typed, so "xy" stays in lower case there.
    direct("DEF fnab(xy) = xy + 1");
    ASSERT_TRUE(interp_.user_functions.contains(U"FNAB"));
    const UserFunction& f = interp_.user_functions.at(U"FNAB");
    EXPECT_EQ(f.param_name, U"XY");
    EXPECT_EQ(detokenize_line(f.expression_tokens), U"xy + 1");
    direct("DEF FNABC(X) = X");
    EXPECT_EQ(interp_.user_functions.size(), 1u);
    interp_.reset();
    EXPECT_TRUE(interp_.user_functions.empty());
}

}  // namespace
}  // namespace vornix::test
