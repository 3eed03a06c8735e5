// PRINT layout: items and separators, print zones, SPC and TAB, the printed form of numbers,
// the print position that POS, XPOS and YPOS report, and the CURSOR position handed to the
// output callback. Every statement's output is recorded as the callback receives it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "basic/errors.h"
#include "test_interpreter.h"
#include "common/text.h"
#include "eval_test_support.h"
#include "tests/support/case_names.h"

namespace vornix {
namespace {

using test::error_of;
using test::tokens_of;

// One run of the output callback, flattened so that whole lists of calls compare at once. The
// defaults describe a PRINT that ends its line with no cursor position, so {"X", true} is a
// complete expectation.
struct Call {
    std::string text;
    bool add_newline = true;
    // Empty means that no position was handed over. The row stands before the column here, while
    // cursor(x, y) takes the column first: cursor(10, 5) is expected as Call{"HI", true, 5, 10}.
    std::optional<int> cursor_row{};
    std::optional<int> cursor_col{};
    int pitch = 56;

    // The pitch is compared too, so an expected Call that names no pitch also asserts the value
    // 56.
    bool operator==(const Call&) const = default;
};

// GoogleTest uses this to show both call lists when a comparison fails. The position is written
// only when it is set, which keeps an absent row distinct from row 0.
std::ostream& operator<<(std::ostream& out, const Call& c) {
    out << "(\"" << c.text << "\", newline " << c.add_newline << ", pitch " << c.pitch;
    if (c.cursor_row) out << ", row " << *c.cursor_row;
    if (c.cursor_col) out << ", col " << *c.cursor_col;
    return out << ")";
}

// Gives each test a fresh interpreter whose output callback records into calls_. Tests can then
// check both what was written and the print state that the statement left in the interpreter.
class PrintFixture : public ::testing::Test {
protected:
    PrintFixture()
        : interp_() {
        // The options are copied field by field into a Call, in the order of its members. Changing
        // the member order of Call means changing this list and the expected calls as well.
        interp_.output_callback = [this](const std::string& text, const OutputOptions& o) {
            calls_.push_back({text, o.add_newline, o.cursor_row, o.cursor_col, o.pitch});
        };
        // The cases rely on these values: "A;B$," prints " 1X", and "A-B" prints "-1".
        interp_.scalar_vars[U"A"] = 1.0;
        interp_.scalar_vars[U"B"] = 2.0;
        interp_.scalar_vars[U"B$"] = std::u32string(U"X");
    }

    // PRINT with these items, as a typed line gives them.
    void print(const std::string& items) { interp_._execute_print_command(tokens_of(items)); }

    // What CURSOR x, y leaves behind.
    void cursor(int x, int y) {
        // The fields are set directly instead of running a statement, so these tests depend on
        // PRINT alone. x becomes the column and y the row.
        interp_.current_print_col = x;
        interp_.current_print_row = y;
        interp_.cursor_was_set = true;
    }

    // Declared before interp_ so that it is destroyed after it: the callback stored in the
    // interpreter refers to this list.
    std::vector<Call> calls_;
    TestInterpreter interp_;
};

// The statements run one after another in one interpreter. The calls cover all of them, while col,
// row and pending describe the state after the last one.
struct PrintCase {
    std::vector<std::string> statements;  // items after PRINT, one statement each
    std::vector<Call> calls;
    int col;
    int row;
    std::optional<char32_t> pending;
};

class PrintLayout : public PrintFixture, public ::testing::WithParamInterface<PrintCase> {};

// A separator left by one statement acts on the next, so the outcome belongs to the whole sequence
// and the label shows every statement of it.
TEST_P(PrintLayout, OutputAndPrintPosition) {
    const PrintCase& c = GetParam();
    std::string label;
    for (const auto& s : c.statements) label += "PRINT " + s + " | ";
    for (const auto& s : c.statements) print(s);
    EXPECT_EQ(calls_, c.calls) << label;
    EXPECT_EQ(interp_.current_print_col, c.col) << label;
    EXPECT_EQ(interp_.current_print_row, c.row) << label;
    EXPECT_EQ(interp_.pending_print_separator, c.pending) << label;
}

// n must not be negative, because the cast would turn it into a huge length.
std::string blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// A closing separator is held back until the next PRINT. "A;B$," writes " 1X" and stops at column
// 3; the following "Y" first gets 8 - 3 = 5 blanks. With "," run twice, the first makes no call
// and the second writes the first one's eight blanks. In "ABCDEFG",,"X"; the commas give 1 blank
// to column 8 and 8 more to column 16, so X ends at 17. TAB counts from one: TAB(5) writes four
// blanks and X lands in the fifth place. A TAB target already passed adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Statements, PrintLayout,
    ::testing::Values(
        // Separators and line ends.
        PrintCase{{""}, {{"", true}}, 0, 1, std::nullopt},
        PrintCase{{";"}, {}, 0, 0, U';'},
        PrintCase{{","}, {}, 0, 0, U','},
        PrintCase{{"A;B$,"}, {{" 1X", false}}, 3, 0, U','},
        PrintCase{{"A;B$,", "\"Y\""}, {{" 1X", false}, {blanks(5) + "Y", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"AB\";", "\"C\""}, {{"AB", false}, {"C", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"AB\";", ";", "\"C\";"}, {{"AB", false}, {"C", false}}, 3, 0, U';'},
        PrintCase{{"A,;"}, {{" 1" + blanks(6), false}}, 8, 0, U';'},
        // Zones of eight; a comma at a zone start moves a whole zone.
        PrintCase{{",\"X\""}, {{blanks(8) + "X", true}}, 0, 1, std::nullopt},
        PrintCase{{"1,2,3"}, {{" 1" + blanks(6) + " 2" + blanks(6) + " 3", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"ABCDEFGH\",\"X\";"}, {{"ABCDEFGH" + blanks(8) + "X", false}}, 17, 0, U';'},
        PrintCase{{"\"ABCDEFG\",,\"X\";"}, {{"ABCDEFG" + blanks(9) + "X", false}}, 17, 0, U';'},
        PrintCase{{",", ","}, {{blanks(8), false}}, 8, 0, U','},
        // Values side by side, and blanks only in front of numbers of zero and above.
        PrintCase{{"1;2"}, {{" 1 2", true}}, 0, 1, std::nullopt},
        PrintCase{{"-1;-2"}, {{"-1-2", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"A\" \"B\""}, {{"AB", true}}, 0, 1, std::nullopt},
        PrintCase{{"A B"}, {{" 1 2", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"A\"B"}, {{"A 2", true}}, 0, 1, std::nullopt},
        PrintCase{{"A-B"}, {{"-1", true}}, 0, 1, std::nullopt},
        PrintCase{{"MID$(\"ABCDEF\",2,3)"}, {{"BCD", true}}, 0, 1, std::nullopt},
        PrintCase{{"A=1 AND B=2"}, {{" 1", true}}, 0, 1, std::nullopt},
        PrintCase{{"A=1 OR NOT B=2;"}, {{" 1", false}}, 2, 0, U';'},
        // SPC and TAB.
        PrintCase{{"SPC(3);\"X\""}, {{"   X", true}}, 0, 1, std::nullopt},
        PrintCase{{"SPC(-2);\"X\";"}, {{"X", false}}, 1, 0, U';'},
        PrintCase{{"SPC(2.9);"}, {{"  ", false}}, 2, 0, U';'},
        PrintCase{{"SPC();\"X\""}, {{"X", true}}, 0, 1, std::nullopt},
        PrintCase{{"SPC(\" 3\");\"X\""}, {{"   X", true}}, 0, 1, std::nullopt},
        PrintCase{{"spc(2);1"}, {{"   1", true}}, 0, 1, std::nullopt},
        PrintCase{{"TAB(5);\"X\";"}, {{"    X", false}}, 5, 0, U';'},
        PrintCase{{"TAB(5)\"X\";"}, {{"    X", false}}, 5, 0, U';'},
        PrintCase{{"TAB(10);\"X\""}, {{blanks(9) + "X", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"ABCDEF\";TAB(3);\"X\""}, {{"ABCDEFX", true}}, 0, 1, std::nullopt},
        PrintCase{{"TAB(1);\"X\";"}, {{"X", false}}, 1, 0, U';'},
        PrintCase{{"TAB(0);\"X\";"}, {{"X", false}}, 1, 0, U';'},
        PrintCase{{"TAB(-5);\"X\";"}, {{"X", false}}, 1, 0, U';'},
        PrintCase{{"\"AB\";", "TAB(5);\"X\";"}, {{"AB", false}, {"  X", false}}, 5, 0, U';'},
        // No line width: the column counts on past 80.
        PrintCase{{"SPC(100);\"X\";"}, {{blanks(100) + "X", false}}, 101, 0, U';'},
        // The print position as POS, XPOS and YPOS see it while the statement runs.
        PrintCase{{"\"ABC\";POS"}, {{"ABC 3", true}}, 0, 1, std::nullopt},
        PrintCase{{"\"ABCD\";XPOS;"}, {{"ABCD 4", false}}, 6, 0, U';'},
        PrintCase{{"", "", "YPOS"}, {{"", true}, {"", true}, {" 2", true}}, 0, 3, std::nullopt},
        // Characters, not bytes, count.
        PrintCase{{"\"Žluťoučký\";"}, {{"Žluťoučký", false}}, 9, 0, U';'}),
    vornix::test_names::named_by([](const PrintCase& c) {
        // All statements go into the name, because the first one alone is not unique: "AB"; opens
        // three of the cases, and GoogleTest needs distinct names.
        std::string all;
        for (const std::string& s : c.statements) all += s + " ";
        return all;
    }));

// An expression as typed after PRINT, and the exact text expected, with the blank or minus sign in
// front.
struct NumberCase {
    const char* expression;
    std::string printed;
};

class PrintedNumbers : public PrintFixture, public ::testing::WithParamInterface<NumberCase> {};

// The call count is asserted first, since reading calls_[0] from an empty list would be undefined.
TEST_P(PrintedNumbers, Form) {
    print(GetParam().expression);
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].text, GetParam().printed) << GetParam().expression;
}

// Values of zero and above carry a leading blank, negative ones the minus sign in its place, and
// NaN neither. Small values change to exponent form between 0.0001 and 0.00001, while whole
// numbers keep all their digits, as 10^20 does. 2^53+0.5 has no double of its own and rounds to
// 9007199254740992.
INSTANTIATE_TEST_SUITE_P(
    Values, PrintedNumbers,
    ::testing::Values(NumberCase{"7", " 7"}, NumberCase{"-12", "-12"}, NumberCase{"2.0", " 2"},
                      NumberCase{"0", " 0"}, NumberCase{"-0", " 0"},
                      NumberCase{"1/4", " 0.25"}, NumberCase{"-0.5", "-0.5"},
                      NumberCase{"1/3", " 0.3333333333333333"},
                      NumberCase{"-1/3", "-0.3333333333333333"},
                      NumberCase{"123.456", " 123.456"}, NumberCase{"0.0001", " 0.0001"},
                      NumberCase{"0.00001", " 1e-05"}, NumberCase{"25/100000000", " 2.5e-07"},
                      NumberCase{"-125/10000000000000", "-1.25e-11"},
                      NumberCase{"10^20", " 100000000000000000000"},
                      NumberCase{"0-10^16", "-10000000000000000"},
                      NumberCase{"2^53+0.5", " 9007199254740992"},
                      NumberCase{"INF", " inf"}, NumberCase{"-INF", "-inf"},
                      NumberCase{"INF-INF", "nan"}),
    vornix::test_names::named_by([](const NumberCase& c) { return std::string(c.expression); }));

// The tokens are built by hand, so the value is the double 1e300 itself and does not depend on how
// a typed number is read.
TEST_F(PrintFixture, HugeWholeNumbersAreWrittenDigitForDigit) {
    // The exact value of the double nearest 1E300, all 301 digits.
    const std::string digits =
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195"
        "7863713750804478640437044438328838781769425232353604305756447921847867069828483872"
        "0092657580373783023379478809005936895323497079994508111903896764088007465274278014"
        "2494579258788820056842838115669472196386865459400540160";
    // Guards the literal, which is split over several rows: a digit lost there would otherwise
    // look like a printing error.
    ASSERT_EQ(digits.size(), 301u);
    interp_._execute_print_command({Token::real(1e300)});
    // The minus is a token of its own, so the sign comes from evaluating the item. The result has
    // no leading blank.
    interp_._execute_print_command({Token(U"-"), Token::real(1e300)});
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0].text, " " + digits);
    EXPECT_EQ(calls_[1].text, "-" + digits);
}

// 70 differs from the default of 56 in Call, so a callback that received a constant instead of the
// interpreter's field would fail here.
TEST_F(PrintFixture, OutputCarriesThePitchPeriod) {
    interp_.pitch_period = 70;
    print("\"X\"");
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0].pitch, 70);
}

// HI is written at row 5, column 10 and ends its line, which leaves column 0 of row 6. NEXT then
// carries no position and stops at column 4.
TEST_F(PrintFixture, CursorPositionIsHandedOverOnceThenTheLineGoesOn) {
    cursor(10, 5);
    print("\"HI\"");
    print("\"NEXT\";");
    ASSERT_EQ(calls_.size(), 2u);
    EXPECT_EQ(calls_[0], (Call{"HI", true, 5, 10}));
    EXPECT_EQ(calls_[1], (Call{"NEXT", false}));
    EXPECT_FALSE(interp_.cursor_was_set);
    EXPECT_EQ(interp_.current_print_col, 4);
    EXPECT_EQ(interp_.current_print_row, 6);
}

// The cursor flag is cleared by output, not by the mere running of a PRINT. The lone ";" leaves it
// set, and "AB" then takes the position and moves the column from 3 to 5.
TEST_F(PrintFixture, CursorPositionWaitsForAPrintThatWrites) {
    cursor(3, 2);
    print(";");  // writes nothing, makes no call
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(interp_.cursor_was_set);
    print("\"AB\";");
    ASSERT_EQ(calls_.size(), 1u);
    EXPECT_EQ(calls_[0], (Call{"AB", false, 2, 3}));
    EXPECT_EQ(interp_.current_print_col, 5);
    EXPECT_EQ(interp_.current_print_row, 2);
    EXPECT_FALSE(interp_.cursor_was_set);
}

// "AB", stops at column 2 with its comma pending. After the cursor moves to column 4, that comma
// needs 8 - 4 = 4 blanks, not the 6 it would have needed from column 2.
TEST_F(PrintFixture, CursorPositionIsTakenBeforeACarriedComma) {
    print("\"AB\",");
    cursor(4, 1);
    print("\"X\"");
    ASSERT_EQ(calls_.size(), 2u);
    // The position handed over is where CURSOR put it; the zone blanks follow from there.
    EXPECT_EQ(calls_[1], (Call{blanks(4) + "X", true, 1, 4}));
}

// Runs the same items through the statement handler under each word and compares the recorded
// calls, with the PRINT result also pinned to a literal.
TEST_F(PrintFixture, QuestionMarkAndSayPrintExactlyLikePrint) {
    const std::string items = "\"A\";1,-2;SPC(2);B$,";
    std::vector<std::vector<Call>> outputs;
    for (const char* word : {"PRINT", "?", "SAY"}) {
        // Unnumbered, as direct mode types it: "?" stays "?" there.
        VornixBasicLine line = text_to_lines(utf8_to_u32(std::string(word) + " " + items)).at(0);
        // The items end in a comma, so without this reset and the column reset below, the second
        // word would begin with zone blanks and its output would differ.
        interp_.pending_print_separator.reset();
        interp_.current_print_col = 0;
        calls_.clear();
        interp_._handle_standard_command(line.tokens, line, 0);
        outputs.push_back(calls_);
    }
    ASSERT_EQ(outputs[0].size(), 1u);
    // A and " 1" reach column 3, the comma adds 5 blanks up to column 8, "-2" follows, SPC(2) adds
    // two blanks, and X ends the text.
    EXPECT_EQ(outputs[0][0], (Call{"A 1     -2  X", false}));
    EXPECT_EQ(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[2], outputs[0]);
}

// kind is the error's name as error_of reports it, compared as text.
struct ErrorCase {
    const char* items;
    const char* kind;
    const char* message;  // nullptr: any message
};

class PrintErrors : public PrintFixture, public ::testing::WithParamInterface<ErrorCase> {};

// Besides the error itself, each case checks that nothing was shown. This matters for "1;1/0",
// where a printable item comes before the failing one.
TEST_P(PrintErrors, KindAndMessage) {
    auto [kind, message] = error_of([&] { print(GetParam().items); });
    EXPECT_EQ(kind, GetParam().kind) << GetParam().items;
    // Without a message in the case only the kind is fixed, so the wording of those errors can
    // change freely.
    if (GetParam().message) {
        EXPECT_EQ(message, GetParam().message) << GetParam().items;
    }
    EXPECT_TRUE(calls_.empty());
}

// The argument rules differ by type: SPC(2.9) is cut to 2 in the layout cases, yet the text "2.5"
// is refused, although the text " 3" is accepted there. INF overflows, while INF-INF, a NaN, is
// reported as an invalid argument.
INSTANTIATE_TEST_SUITE_P(
    Statements, PrintErrors,
    ::testing::Values(
        ErrorCase{"(1+2", "ValueError", "Mismatched parentheses in PRINT statement."},
        ErrorCase{"\"A\";MID$(\"AB\",1", "ValueError", "Mismatched parentheses in PRINT statement."},
        ErrorCase{"SPC(\"A\")", "ValueError", "Invalid argument for SPC."},
        ErrorCase{"SPC(\"2.5\")", "ValueError", "Invalid argument for SPC."},
        ErrorCase{"TAB(\"A\")", "ValueError", "Invalid argument for TAB."},
        ErrorCase{"tab(INF-INF)", "ValueError", "Invalid argument for TAB."},
        ErrorCase{"SPC(Q(11))", "ValueError", "Invalid argument for SPC."},
        ErrorCase{"SPC(INF)", "OverflowError", nullptr},
        ErrorCase{"SPC(1/0)", "ZeroDivisionError", nullptr},
        ErrorCase{"1;1/0", "ZeroDivisionError", nullptr},
        ErrorCase{"-\"A\"", "TypeError", nullptr},
        // Blanks beyond what memory can sensibly hold end the program instead of the
        // application.
        ErrorCase{"SPC(10^12)", "MemoryError", "Out of memory."},
        ErrorCase{"TAB(10^12)", "MemoryError", "Out of memory."}),
    vornix::test_names::named_by([](const ErrorCase& c) { return std::string(c.items); }));

// A failure while the items are evaluated keeps the comma and the cursor flag for a later PRINT,
// but the column has already moved.
TEST_F(PrintFixture, AnErrorShowsNothingAndKeepsTheCarriedState) {
    print("\"ABC\",");
    // This is where "ABC" left the print position anyway, so only the flag changes and the column
    // sum below still starts from 3.
    cursor(3, 0);
    calls_.clear();

    EXPECT_EQ(error_of([&] { print("\"AB\";1/0"); }).first, "ZeroDivisionError");
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(interp_.pending_print_separator, U',');
    EXPECT_TRUE(interp_.cursor_was_set);
    // The carried comma's blanks and the item before the failing one were counted.
    EXPECT_EQ(interp_.current_print_col, 8 + 2);
    EXPECT_EQ(interp_.current_print_row, 0);
}

// Parentheses are checked before the carried comma is acted on. The column therefore stays at 3,
// unlike after the division by zero in the test above, where it moves on.
TEST_F(PrintFixture, UnbalancedParenthesesChangeNothing) {
    print("\"ABC\",");
    calls_.clear();
    EXPECT_EQ(error_of([&] { print("\"X\";(1"); }).first, "ValueError");
    EXPECT_EQ(interp_.current_print_col, 3);
    EXPECT_EQ(interp_.pending_print_separator, U',');
}

// Uses no fixture, because PrintFixture always installs a callback. "ABCD" reaches column 4, the
// comma column 8 and " 1" column 10; the empty PRINT then ends the line and drops the pending ";".
TEST(PrintWithoutCallback, FieldsChangeAsWithOne) {
    TestInterpreter interp;
    interp._execute_print_command(tokens_of("\"ABCD\",1;"));
    EXPECT_EQ(interp.current_print_col, 10);
    EXPECT_EQ(interp.pending_print_separator, U';');
    interp._execute_print_command(tokens_of(""));
    EXPECT_EQ(interp.current_print_col, 0);
    EXPECT_EQ(interp.current_print_row, 1);
    EXPECT_EQ(interp.pending_print_separator, std::nullopt);
}

// The expected split of one statement, with separators listed as entries of their own.
struct SplitCase {
    const char* items;
    std::vector<std::string> args;  // items as their tokens' texts joined by blanks
};

class PrintArgs : public ::testing::TestWithParam<SplitCase> {};

// Tests the splitting step alone, without evaluating or printing anything.
TEST_P(PrintArgs, ItemsAndSeparators) {
    TestInterpreter interp;
    std::vector<std::string> got;
    for (const auto& a : interp._parse_print_args(tokens_of(GetParam().items))) {
        // An argument is either a separator or a run of item tokens; when the separator is set,
        // the item is not looked at.
        if (a.separator) {
            got.push_back(u32_to_utf8(*a.separator));
            continue;
        }
        std::string text;
        for (const Token& t : a.item) text += (text.empty() ? "" : " ") + u32_to_utf8(t.to_text());
        got.push_back(text);
    }
    EXPECT_EQ(got, GetParam().args) << GetParam().items;
}

// Values that stand side by side get a ";" between them, so "1 - 2 3" becomes "1 - 2", ";", "3".
// An operator keeps its operands in one item, and a comma inside parentheses does not split, as in
// A(1,2).
INSTANTIATE_TEST_SUITE_P(
    Statements, PrintArgs,
    ::testing::Values(
        SplitCase{"A,B;C", {"A", ",", "B", ";", "C"}},
        SplitCase{";;", {";", ";"}},
        SplitCase{"A(1,2) B", {"A ( 1 , 2 )", ";", "B"}},
        SplitCase{"TAB(5)\"X\"", {"TAB ( 5 )", ";", "\"X\""}},
        SplitCase{"1 - 2 3", {"1 - 2", ";", "3"}},
        SplitCase{"-A", {"- A"}},
        SplitCase{"NOT A AND B OR C", {"NOT A AND B OR C"}},
        // A ")" before its "(" leaves the level negative: no split until it returns to 0.
        SplitCase{"1)(2;3", {"1 ) ( 2", ";", "3"}}),
    vornix::test_names::named_by([](const SplitCase& c) { return std::string(c.items); }));

}  // namespace
}  // namespace vornix
