// Braille chords: the shipped tables of each language, the prefix state machine, and the
// tables that cannot be used (a notice, no chord keys, no crash).
#include "input/braille_input_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../app/temp_folder.h"
#include "common/requests.h"
#include "common/text.h"
#include "input/braille_keys.h"
#include "input/braille_table.h"

namespace vornix {
namespace {

using testing::TempFolder;
using testing::write_bytes;
using Mode = BrailleInputHandler::Mode;

// The keys of the six dots as the shipped tables place them: F D S for dots 1 2 3,
// J K L for dots 4 5 6, and Space.
constexpr int kDot1 = 'F', kDot2 = 'D', kDot3 = 'S', kDot4 = 'J', kDot5 = 'K', kDot6 = 'L';
// Key codes here equal character values: 'F' is 70 and Space is 32, the same numbers the tables
// list in wx_key_map, so a chord can be written with character literals.
constexpr int kSpace = 32;

// The path climbs out of the test data folder to the data folder of the source tree, so these
// tests read the real tables and not copies. An edit to a shipped table can therefore fail them.
std::string shipped_table(const std::string& lang) {
    return std::string(VORNIX_TEST_DATA_DIR) + "/../../data/braille_" + lang + ".json";
}

// The callbacks given to the handler capture this Recorder by address. It must therefore outlive
// the handler and stay where it is, which is why each test declares it before the handler and
// never copies or moves it.
struct Recorder {
    std::vector<SoundRequest> sounds;
    std::vector<std::string> notices;
    // Notices raised during construction are already recorded when this returns, so a test can
    // check them straight after the call. The handler is built directly in the caller's variable.
    BrailleInputHandler make(const std::string& path) {
        return BrailleInputHandler(
            path, [this](SoundRequest r) { sounds.push_back(std::move(r)); },
            [this](const std::string& m) { notices.push_back(m); });
    }
};

std::string typed(BrailleInputHandler& handler, const std::set<int>& chord) {
    auto result = handler.process_chord(chord);
    return result ? u32_to_utf8(*result) : "<none>";
}

// Follows a chord from key presses to the letter. One handler serves all the orders of a language,
// which works because a plain letter leaves the mode as it was.
TEST(BrailleShippedTables, DotsOneTwoFiveInAnyOrderTypeTheLetterOfEachLanguage) {
    for (const char* lang : {"cs", "en", "sk"}) {
        SCOPED_TRACE(lang);
        Recorder rec;
        BrailleInputHandler handler = rec.make(shipped_table(lang));
        EXPECT_TRUE(rec.notices.empty());
        // Pressed in every order, through the field's chord collection.
        std::vector<int> order = {kDot5, kDot1, kDot2};
        // next_permutation stops after the highest order, so the walk must begin at the lowest
        // one, 68 70 75 (D F K), to visit all six.
        std::sort(order.begin(), order.end());
        do {
            BrailleKeyState keys;
            for (int k : order) keys.key_down(k);
            std::optional<std::set<int>> chord;
            // Only the release that completes the chord returns a value. The condition keeps that
            // value from being overwritten by an empty one.
            for (int k : order)
                if (auto complete = keys.key_up_in_field(k)) chord = complete;
            // Must stop the test here, since the next line dereferences the optional.
            ASSERT_TRUE(chord);
            EXPECT_EQ(typed(handler, *chord), "h");
        } while (std::next_permutation(order.begin(), order.end()));
        EXPECT_TRUE(rec.sounds.empty());
    }
}

// Checks the shipped tables twice: first their contents as loaded, then through a handler that
// goes from the capital sign to the number sign and back to letters. The steps share one handler,
// so each starts in the mode the previous one left.
TEST(BrailleShippedTables, EveryChordKeyHasADotAndCapitalsAndNumbersClick) {
    struct Case {
        const char* lang;
        std::set<int> capital_sign;
        std::set<int> letter;  // a letter of the language's own alphabet
        const char* lower;
        const char* upper;
    };
    // Dots 3 4 5 6 are the number sign in all three languages, while the capital sign differs:
    // dots 4 6 in cs and sk, dot 6 alone in en.
    const std::set<int> number_sign = {kDot3, kDot4, kDot5, kDot6};
    for (const Case& c : {Case{"cs", {kDot4, kDot6}, {kDot1, kDot4, kDot6}, "č", "Č"},
                          Case{"sk", {kDot4, kDot6}, {kDot4, kDot5, kDot6}, "ľ", "Ľ"},
                          Case{"en", {kDot6}, {kDot1, kDot3, kDot5, kDot6}, "z", "Z"}}) {
        SCOPED_TRACE(c.lang);
        const BrailleTable table = load_braille_table(shipped_table(c.lang));
        for (const auto& [code, name] : table.wx_key_map) EXPECT_TRUE(table.key_to_dot_map.contains(name));
        // The count is of code points and not bytes, so "č" counts as one although it takes two
        // bytes in UTF-8. A letter stored as a base character plus a combining mark would count as
        // two and fail.
        for (const auto& [dots, character] : table.modes.at("LOWERCASE"))
            EXPECT_EQ(utf8_to_u32(character).size(), 1u) << dots;

        Recorder rec;
        BrailleInputHandler handler = rec.make(shipped_table(c.lang));
        EXPECT_EQ(typed(handler, c.letter), c.lower);
        // The sign types nothing itself and raises only the next letter. The same chord therefore
        // gives the capital once and the small letter after that.
        EXPECT_EQ(typed(handler, c.capital_sign), "<none>");
        EXPECT_EQ(typed(handler, c.letter), c.upper);
        EXPECT_EQ(typed(handler, c.letter), c.lower);
        EXPECT_EQ(typed(handler, number_sign), "<none>");
        // Dots 1 2 give "2" under the number sign and "b" after the space and the reset, so the
        // same keys show which mode is in force.
        EXPECT_EQ(typed(handler, {kDot1, kDot2}), "2");
        EXPECT_EQ(typed(handler, {kSpace}), " ");
        handler.reset_prefix_state();
        EXPECT_EQ(typed(handler, {kDot1, kDot2}), "b");
        // The two sounds are the clicks of the capital sign and the number sign. Letters, digits,
        // the space and the reset add none.
        ASSERT_EQ(rec.sounds.size(), 2u);
        for (const SoundRequest& s : rec.sounds) {
            EXPECT_EQ(s.kind, SoundKind::CLICK);
            EXPECT_EQ(s.click, 0);
            EXPECT_FALSE(s.pitch_period);
        }
    }
}

// A small table: dots 1..6 on keys F D S J K L, Space on its dot 0, key X (88) is no chord
// key. Lower case has the space, a, b, the digit 7 on dot 3 and ß on dots 2-3-4-6; numbers
// only 1 on dot 1.
constexpr const char* kSmallTable = R"({
  "key_to_dot_map": {"F": "1", "D": "2", "S": "3", "J": "4", "K": "5", "L": "6", "SPACE": "0"},
  "wx_key_map": {"70": "F", "68": "D", "83": "S", "74": "J", "75": "K", "76": "L", "32": "SPACE"},
  "modes": {"LOWERCASE": {"0": " ", "1": "a", "12": "b", "3": "7", "2346": "ß"},
            "NUMERIC": {"1": "1"}, "UPPERCASE": {"1": "?"}},
  "prefixes": {"46": "UPPERCASE_ONCE", "45": "UPPERCASE_LOCK", "3456": "NUMERIC_LOCK",
               "56": "LOWERCASE", "5": "SOMETHING_ELSE"},
  "comment": "other members are ignored"
})";

// Has the number sign but no NUMERIC member, so the lock can be entered while no character can be
// found in it. Keys for dots 3 4 5 6 are needed for the sign itself, and dot 1 for the letter.
constexpr const char* kLettersOnlyTable = R"({
  "key_to_dot_map": {"F": "1", "J": "4", "K": "5", "L": "6", "S": "3"},
  "wx_key_map": {"70": "F", "74": "J", "75": "K", "76": "L", "83": "S"},
  "modes": {"LOWERCASE": {"1": "a"}},
  "prefixes": {"3456": "NUMERIC_LOCK"}
})";

// One input and everything observable after it. An absent keys value means a reset, whereas an
// empty set is a real chord without keys, and the two expect different handling.
struct ChordStep {
    std::optional<std::set<int>> keys;  // none: reset_prefix_state instead of a chord
    const char* result;     // what the chord types, "<none>" for nothing
    bool click;
    Mode state_after;
    // The one-shot mode waiting for the next character, kept apart from the lasting mode in
    // state_after. Both may be set at once, as with a capital on top of the numbers lock.
    std::optional<Mode> temp_after;
};

constexpr std::optional<Mode> kNoTemp = std::nullopt;
const std::optional<std::set<int>> kReset = std::nullopt;
// A set orders its keys by code, which is not the order of the dots. kB iterates as D F, dots 2 1,
// and kNumber as J K L S, dots 4 5 6 3, yet the table entries are "12" and "3456". The handler has
// to sort the dots before it looks a chord up.
const std::set<int> kCapital = {kDot4, kDot6}, kCapsLock = {kDot4, kDot5}, kNumber = {kDot3, kDot4, kDot5, kDot6},
                    kLower = {kDot5, kDot6}, kOther = {kDot5}, kA = {kDot1}, kB = {kDot2, kDot1},
                    kSeven = {kDot3}, kEszett = {kDot2, kDot3, kDot4, kDot6}, kNoChordKey = {'X'},
                    kSpaceChord = {kSpace};

// Each case is a sequence on a fresh handler. A pending one-shot mode decides the next character
// and is then used up, even when that character types nothing; otherwise the lasting mode decides.
// Upper case is derived from the LOWERCASE entries, so ß becomes "SS" and the "?" in the table's
// UPPERCASE never appears.
TEST(BrailleStateMachine, PrefixesAndCharactersInEachMode) {
    struct Case {
        const char* name;
        const char* table;
        std::vector<ChordStep> steps;
    };
    const Mode lower = Mode::lowercase, upper = Mode::uppercase, numeric = Mode::numeric;
    // Steps read as chord, typed text, click, lasting mode, one-shot mode. In the case with a
    // capital over the numbers lock, dot 1 types "1", the capital sign leaves numeric in force and
    // adds a pending upper, dot 1 then types "A", and the next dot 1 is "1" again.
    const std::vector<Case> cases = {
        {"one-shot capital, then lower case again", kSmallTable,
         {{kCapital, "<none>", true, lower, upper}, {kA, "A", false, lower, kNoTemp},
          {kA, "a", false, lower, kNoTemp}}},
        {"full upper case of a letter, the table's own UPPERCASE replaced", kSmallTable,
         {{kCapital, "<none>", true, lower, upper}, {kEszett, "SS", false, lower, kNoTemp}}},
        {"a digit chord uses up the one-shot capital", kSmallTable,
         {{kCapital, "<none>", true, lower, upper}, {kSeven, "<none>", false, lower, kNoTemp},
          {kA, "a", false, lower, kNoTemp}}},
        {"keys that are no chord keys keep the one-shot pending, silently", kSmallTable,
         {{kCapital, "<none>", true, lower, upper}, {kNoChordKey, "<none>", false, lower, upper},
          {kA, "A", false, lower, kNoTemp}}},
        {"capitals lock: letters upper, digits nothing, until lower case", kSmallTable,
         {{kCapsLock, "<none>", true, upper, kNoTemp}, {kB, "B", false, upper, kNoTemp},
          {kSeven, "<none>", false, upper, kNoTemp}, {kLower, "<none>", true, lower, kNoTemp},
          {kB, "b", false, lower, kNoTemp}}},
        {"numbers lock with a one-shot capital on top", kSmallTable,
         {{kNumber, "<none>", true, numeric, kNoTemp}, {kA, "1", false, numeric, kNoTemp},
          {kB, "<none>", false, numeric, kNoTemp}, {kCapital, "<none>", true, numeric, upper},
          {kA, "A", false, numeric, kNoTemp}, {kA, "1", false, numeric, kNoTemp}}},
        {"a lock after the one-shot leaves it pending", kSmallTable,
         {{kCapital, "<none>", true, lower, upper}, {kNumber, "<none>", true, numeric, upper},
          {kA, "A", false, numeric, kNoTemp}}},
        {"prefixes click in every mode; an unknown action only clicks", kSmallTable,
         {{kNumber, "<none>", true, numeric, kNoTemp}, {kOther, "<none>", true, numeric, kNoTemp},
          {kNumber, "<none>", true, numeric, kNoTemp}}},
        {"reset under numbers keeps the pending capital", kSmallTable,
         {{kNumber, "<none>", true, numeric, kNoTemp}, {kCapital, "<none>", true, numeric, upper},
          {kReset, "<none>", false, lower, upper}, {kA, "A", false, lower, kNoTemp}}},
        {"numbers lock without a numbers table types nothing", kLettersOnlyTable,
         {{kNumber, "<none>", true, numeric, kNoTemp}, {kA, "<none>", false, numeric, kNoTemp},
          {kReset, "<none>", false, lower, kNoTemp}, {kA, "a", false, lower, kNoTemp}}},
        {"an empty chord", kSmallTable, {{std::set<int>{}, "<none>", false, lower, kNoTemp}}},
        {"a space ends the numbers lock", kSmallTable,
         {{kNumber, "<none>", true, numeric, kNoTemp}, {kA, "1", false, numeric, kNoTemp},
          {kSpaceChord, " ", false, lower, kNoTemp}, {kA, "a", false, lower, kNoTemp}}},
        {"a space types a space under the capitals lock and ends it", kSmallTable,
         {{kCapsLock, "<none>", true, upper, kNoTemp}, {kB, "B", false, upper, kNoTemp},
          {kSpaceChord, " ", false, lower, kNoTemp}, {kB, "b", false, lower, kNoTemp}}},
        {"a space uses up the one-shot capital", kSmallTable,
         {{kCapital, "<none>", true, lower, upper}, {kSpaceChord, " ", false, lower, kNoTemp},
          {kA, "a", false, lower, kNoTemp}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        write_bytes(temp / "braille_cs.json", c.table);
        Recorder rec;
        BrailleInputHandler handler = rec.make(temp / "braille_cs.json");
        ASSERT_TRUE(rec.notices.empty());
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const ChordStep& step = c.steps[i];
            // Sounds pile up over the whole case, so the count is taken before the step and only
            // the difference is judged.
            const size_t clicks_before = rec.sounds.size();
            if (step.keys)
                EXPECT_EQ(typed(handler, *step.keys), step.result);
            else
                handler.reset_prefix_state();
            EXPECT_EQ(rec.sounds.size() - clicks_before, step.click ? 1u : 0u);
            // Both modes are compared after every step, also after those that type nothing. A
            // prefix that changed the wrong one of the two shows up at once and not some steps
            // later.
            EXPECT_EQ(handler.state(), step.state_after);
            EXPECT_EQ(handler.temp_state(), step.temp_after);
        }
    }
}

// The constructor survives these faults: it gives one notice and leaves the handler with empty
// tables. Every later chord then types nothing and makes no click.
TEST(BrailleDamagedTables, AreRefusedWithTheNoticeAndTypeNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> text;  // none: no file at all
        const char* described;            // part of the notice's description
    };
    // The described text is only a fragment of the message, enough to tell which fault was found.
    // The last case nests 200 arrays and expects the number 64 in the message.
    const std::vector<Case> cases = {
        {"no file", std::nullopt, "No such file"},
        {"not JSON", "{\"key_to_dot_map\": ", "parse error"},
        {"a member missing", R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {"LOWERCASE": {}}})",
         "prefixes"},
        {"no lower-case table", R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {}, "prefixes": {}})",
         "LOWERCASE"},
        {"a chord key without a dot",
         R"({"key_to_dot_map": {"F": "1"}, "wx_key_map": {"70": "F", "68": "D"},
             "modes": {"LOWERCASE": {"1": "a", "12": "b"}}, "prefixes": {}})",
         "\"D\""},
        {"nested too deep", std::string(200, '[') + std::string(200, ']'), "64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        if (c.text) write_bytes(temp / "braille_cs.json", *c.text);
        Recorder rec;
        BrailleInputHandler handler = rec.make(temp / "braille_cs.json");
        // Exactly one notice is expected, and the test has to stop otherwise because the next
        // lines read the first element.
        ASSERT_EQ(rec.notices.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(rec.notices[0].rfind("ERROR: Failed to load or process the Braille table file: ", 0), 0u);
        EXPECT_NE(rec.notices[0].find(c.described), std::string::npos) << rec.notices[0];
        EXPECT_TRUE(handler.wx_key_map().empty());
        // In the case of the missing dot, F has a dot and is still no chord key: one bad entry
        // drops the whole table and not just that key.
        EXPECT_FALSE(handler.is_chord_key(kDot1));
        EXPECT_FALSE(handler.is_chord_key(kDot2));
        EXPECT_EQ(typed(handler, {kDot1, kDot2}), "<none>");
        // Dots 4 6 are a capital sign in the working tables. Here they must stay silent too, which
        // the check of the sounds below confirms.
        EXPECT_EQ(typed(handler, {kDot4, kDot6}), "<none>");
        EXPECT_TRUE(rec.sounds.empty());
    }
}

// These texts are all valid JSON with a wrong type or a key that is no number. Unlike the faults
// above, they leave the constructor as an exception, and no notice is given.
TEST(BrailleDamagedTables, OtherFaultsOfTheFileFailTheConstruction) {
    const std::vector<std::string> texts = {
        R"({"key_to_dot_map": {}, "wx_key_map": {"seventy": "F"}, "modes": {"LOWERCASE": {}}, "prefixes": {}})",
        R"({"key_to_dot_map": {"F": 1}, "wx_key_map": {}, "modes": {"LOWERCASE": {}}, "prefixes": {}})",
        R"({"key_to_dot_map": {}, "wx_key_map": {}, "modes": {"LOWERCASE": []}, "prefixes": {}})",
        R"([1, 2])",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TempFolder temp;
        write_bytes(temp / "braille_cs.json", text);
        Recorder rec;
        EXPECT_THROW(rec.make(temp / "braille_cs.json"), std::runtime_error);
        EXPECT_TRUE(rec.notices.empty());
    }
}

// Two ways to end a chord. In the field, keys add up until none is held, so a key released early
// still counts. On the window, the first release takes everything collected, and the releases that
// follow give nothing.
TEST(BrailleChordKeys, TheFieldConvertsAtTheLastReleaseAndTheWindowAtTheFirst) {
    BrailleKeyState field;
    field.key_down(kDot1);
    field.key_down(kDot2);
    EXPECT_FALSE(field.key_up_in_field(kDot1));
    field.key_down(kDot5);  // pressed while dot 2 is still held: still the same chord
    EXPECT_FALSE(field.key_up_in_field(kDot2));
    // Dot 1 went up two steps earlier and is still part of the result. The single key that follows
    // comes back alone, so a finished chord leaves nothing behind.
    EXPECT_EQ(field.key_up_in_field(kDot5), (std::set<int>{kDot1, kDot2, kDot5}));
    field.key_down(kDot1);
    EXPECT_EQ(field.key_up_in_field(kDot1), (std::set<int>{kDot1}));

    BrailleKeyState window;
    window.key_down(kDot1);
    window.key_down(kDot2);
    window.key_down(kDot5);
    EXPECT_EQ(window.key_up_on_window(kDot2), (std::set<int>{kDot1, kDot2, kDot5}));
    EXPECT_FALSE(window.key_up_on_window(kDot1));
    EXPECT_FALSE(window.key_up_on_window(kDot5));
    // Space that ended a combination types nothing, and the chord stays open.
    window.key_down(kSpace);
    EXPECT_FALSE(window.key_up_on_window(kSpace, true));
    window.key_down(kDot1);
    // The Space released above is not part of this chord, although its own release completed none.
    EXPECT_EQ(window.key_up_on_window(kDot1), (std::set<int>{kDot1}));
}

}  // namespace
}  // namespace vornix
