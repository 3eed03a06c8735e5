// The braille table file: its four members read, and which faults the braille handler
// reports itself (BrailleTableError) and which fail its construction.
#include "input/braille_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../app/temp_folder.h"

namespace vornix {
namespace {

using testing::TempFolder;
using testing::write_bytes;

// The key codes are strings in the file and integers in the loaded map, so "70" is found under 70.
// Dots and mode names stay strings, and the additional member does not disturb the reading.
TEST(BrailleTableFile, BrailleTableFileIsReadWithItsFourMembers) {
    TempFolder temp;
    write_bytes(temp / "braille_cs.json", R"({
        "key_to_dot_map": {"F": "1", "D": "2", "J": "4"},
        "wx_key_map": {"70": "F", "68": "D", "74": "J"},
        "modes": {"LOWERCASE": {"1": "a", "12": "b"}, "NUMERIC": {"1": "1"}},
        "prefixes": {"46": "UPPERCASE_ONCE"},
        "comment": "ignored"})");
    BrailleTable table = load_braille_table(temp / "braille_cs.json");
    EXPECT_EQ(table.key_to_dot_map.at("D"), "2");
    EXPECT_EQ(table.wx_key_map, (std::map<int, std::string>{{68, "D"}, {70, "F"}, {74, "J"}}));
    EXPECT_EQ(table.modes.at("LOWERCASE").at("12"), "b");
    EXPECT_EQ(table.modes.at("NUMERIC").at("1"), "1");
    EXPECT_EQ(table.prefixes.at("46"), "UPPERCASE_ONCE");
}

// Sorts the faults into two groups. A file that is missing or unparsable, lacks a required part or
// has a chord key without a dot gives BrailleTableError; a value of the wrong type or a key code
// that is no number gives another runtime_error. The missing file must come first, before anything
// is written to the path.
TEST(BrailleTableFile, BrailleTableFailuresAreTold) {
    TempFolder temp;
    const std::string path = temp / "braille_cs.json";
    EXPECT_THROW(load_braille_table(path), BrailleTableError);  // missing
    struct Case {
        const char* file;
        bool handled;  // BrailleTableError: the handler goes on with empty tables
    };
    const Case cases[] = {
        {"{not json", true},
        {R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {"LOWERCASE": {}}})", true},
        {R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {}, "prefixes": {}})", true},
        // A chord key without a dot would fail every chord that holds it.
        {R"({"key_to_dot_map": {"F": "1"}, "wx_key_map": {"70": "F", "68": "D"},
             "modes": {"LOWERCASE": {}}, "prefixes": {}})", true},
        {R"({"key_to_dot_map": {}, "wx_key_map": {"F": "x"}, "modes": {"LOWERCASE": {}},
             "prefixes": {}})", false},
        {R"({"key_to_dot_map": {"F": 1}, "wx_key_map": {}, "modes": {"LOWERCASE": {}},
             "prefixes": {}})", false},
        {R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {"LOWERCASE": []},
             "prefixes": {}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_bytes(path, c.file);
        // The clauses are tried in order, so BrailleTableError has to stand before the general
        // runtime_error to be told apart from it. An exception of another type is not caught here
        // and fails the test.
        try {
            load_braille_table(path);
            ADD_FAILURE() << "no error";
        } catch (const BrailleTableError&) {
            EXPECT_TRUE(c.handled);
        } catch (const std::runtime_error&) {
            EXPECT_FALSE(c.handled);
        }
    }
}

}  // namespace
}  // namespace vornix
