// The spoken entry field of the name and search dialogs, driven with a host that writes down
// what it was asked to do, in order, and a text of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "common/text.h"
#include "input/entry_field.h"
#include "input/key_codes.h"

namespace vornix {
namespace {

// Feeds keys, characters and key releases to a SpokenEntryField and checks what it says, which
// sounds it asks for and how it changes the text. The field works on two fakes: a host that
// appends requests to one log, and a text that holds a string, a caret and a selection. As speech,
// clicks and cues share that log, comparing it checks their order as well as their content. The
// table tests build a new host, text and field for each row, so no state passes between rows. In
// the braille tests a chord gathers its keys on key-down and types its character when the last of
// them goes up.
class RecordingHost : public EntryFieldHost {
public:
    std::vector<std::string> log;
    // Kept here instead of being run, so the test decides when the utterance ends. Until it is
    // called, whatever should follow the speech is missing from the log.
    std::function<void()> pending_done;  // the end of a speak_then utterance
    KeyEchoMode mode = KeyEchoMode::voice;
    bool braille = false;
    std::set<int> chord_keys;
    // Keyed by the set of keys, so the order in which a chord is pressed makes no difference.
    std::map<std::set<int>, std::u32string> chords;
    BrailleKeyState keys;

    // An empty text leaves no entry, so the log can't tell it from silence. A single space does
    // leave one, "say  " with two spaces.
    void speak(const std::string& text) override {
        if (!text.empty()) log.push_back("say " + text);
    }
    // Unlike speak, this logs an empty text too. A second call replaces the callback of the first.
    void speak_then(const std::string& text, std::function<void()> on_done) override {
        log.push_back("say-then " + text);
        pending_done = std::move(on_done);
    }
    void speak_after(std::chrono::milliseconds delay, const std::string& text) override {
        log.push_back("say-after-" + std::to_string(delay.count()) + " " + text);
    }
    // A click is logged with its number and an echo cue with its name, for example "click2" and
    // "cue esign". Other sounds appear under the name of their kind, such as "BEEP".
    void put_sound(SoundRequest r) override {
        if (r.kind == SoundKind::CLICK)
            log.push_back("click" + std::to_string(r.click));
        else if (r.kind == SoundKind::PLAY_ECHO)
            log.push_back("cue " + r.name);
        else
            log.push_back(kind_name(r.kind));
    }
    void interrupt_speech() override { log.push_back("interrupt"); }
    void toggle_braille_keyboard() override { log.push_back("toggle-keyboard"); }
    void toggle_key_echo() override { log.push_back("toggle-echo"); }
    KeyEchoMode key_echo_mode() const override { return mode; }
    // The letter a has a form of its own, so the log shows which path a text took: "say ah" went
    // through this method, while "say ab c" is the text read as it stands.
    std::string spoken_form(char32_t c) const override {
        return c == U'a' ? "ah" : u32_to_utf8(c);
    }
    void echo_typed_character(char32_t c) override { log.push_back("echo " + u32_to_utf8(c)); }
    void forget_typed_word() override { log.push_back("forget-word"); }
    bool braille_active() override { return braille; }
    bool is_braille_key(int key_code) const override { return chord_keys.count(key_code) > 0; }
    // The chord is logged before the lookup, so one without a pattern still leaves its "chord 2".
    // The number is how many keys it held.
    std::optional<std::u32string> process_chord(const std::set<int>& key_codes) override {
        log.push_back("chord " + std::to_string(key_codes.size()));
        auto found = chords.find(key_codes);
        if (found == chords.end()) return std::nullopt;
        return found->second;
    }
    void reset_braille_prefix() override { log.push_back("reset-prefix"); }
    // Hands out the host's own object, so the keys noted on one key event are still there at the
    // next.
    BrailleKeyState& braille_keys() override { return keys; }
};

// Positions count whole char32_t characters. The caret must stay within 0 and the length, since
// insert throws for a position beyond the end.
class FakeText : public EntryFieldText {
public:
    std::u32string value;
    long position = 0;
    // Equal ends mean no selection. The first may be the larger one, after selecting backwards.
    long selected_from = 0, selected_to = 0;  // as the control gives them
    std::u32string text() const override { return value; }
    long caret() const override { return position; }
    void set_caret(long p) override {
        position = p;
        selected_from = selected_to = 0;
    }
    // Replaces the selection, if there is one, and leaves the caret after the new text. With
    // "hello" selected from 4 to 1, from is 1 and the length 3, so "ell" goes, "ho" stays and the
    // caret is at 1.
    void write(const std::u32string& t) override {
        if (selected_from != selected_to) {
            const long from = std::min(selected_from, selected_to);
            value.erase(static_cast<size_t>(from),
                        static_cast<size_t>(std::abs(selected_to - selected_from)));
            // The caret has to move before the insertion. With it at 5 and all of "hello" erased,
            // inserting at 5 would be past the end of the empty string.
            position = from;
            selected_from = selected_to = 0;
        }
        value.insert(static_cast<size_t>(position), t);
        position += static_cast<long>(t.size());
    }
    std::pair<long, long> selection() const override { return {selected_from, selected_to}; }
};

using Log = std::vector<std::string>;

struct KeyCase {
    const char* what;
    std::u32string text;
    long caret;
    int key_code;
    bool ctrl;
    // The expected result of on_key_down: true leaves the key to the control or the dialog, false
    // means the field has used it up.
    bool passed_on;
    // For a key that is passed on this equals the starting caret, because the fake text has no
    // control behind it to carry the key out. Back at 2 therefore stays at 2.
    long caret_after;
    Log heard;
};

TEST(SpokenEntryField, CaretAndDeletionKeysClickThenSpeakOrBeep) {
    // A move speaks the character the caret lands on: Left from 2 in "ab" goes to 1 and says b.
    // Right from 1 lands on 2, where there is no character, so just the click is heard. The
    // deletion keys name the character about to go: index 1 for Back at 2, index 0 for Delete at
    // 0, which is spoken as "ah".
    const KeyCase cases[] = {
        {"Up speaks the whole text", U"ab c", 2, key::up, false, false, 2, {"click2", "say ab c"}},
        {"Down in an empty field", U"", 0, key::down, false, false, 0, {"click2", "say Blank"}},
        {"Left inside", U"ab", 2, key::left, false, false, 1, {"click2", "say b"}},
        {"Left at the start speaks, then beeps", U"ab", 0, key::left, false, false, 0,
         {"click2", "say-then ah"}},
        {"Left in an empty field", U"", 0, key::left, false, false, 0, {"click2", "BEEP"}},
        {"Right onto the end is silent", U"ab", 1, key::right, false, false, 2, {"click2"}},
        {"Right at the end", U"ab", 2, key::right, false, false, 2, {"click2", "BEEP"}},
        {"Right inside speaks the pronunciation", U"ab", 0, key::right, false, false, 1,
         {"click2", "say b"}},
        {"Home", U"ab", 0, key::home, false, false, 0, {"click2", "say ah"}},
        {"Ctrl+Home acts as Home", U"ab", 2, key::home, true, false, 0, {"click2", "say ah"}},
        {"Home in an empty field", U"", 0, key::home, false, false, 0, {"click2", "BEEP"}},
        {"End always beeps", U"ab", 2, key::end, false, false, 2, {"click2", "BEEP"}},
        {"Back speaks the removed character later", U"ab", 2, key::back, false, true, 2,
         {"click2", "say-after-30 b"}},
        {"Back at the start", U"ab", 0, key::back, false, false, 0, {"click2", "BEEP"}},
        {"Delete", U"ab", 0, key::del, false, true, 0, {"click2", "say-after-30 ah"}},
        {"Delete at the end", U"ab", 2, key::del, false, false, 2, {"click2", "BEEP"}},
        {"Tab does nothing", U"ab", 1, key::tab, false, false, 1, {}},
        {"Ctrl silences speech", U"ab", 1, key::control, true, true, 1, {"interrupt"}},
        {"Ctrl+B", U"ab", 1, 'B', true, false, 1, {"toggle-keyboard"}},
        {"Ctrl+E", U"ab", 1, 'E', true, false, 1, {"toggle-echo"}},
        {"E without Ctrl is a letter", U"ab", 1, 'E', false, true, 1, {}},
        {"Enter goes to the dialog", U"ab", 1, key::enter, false, true, 1, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        FakeText text;
        text.value = c.text;
        text.position = c.caret;
        SpokenEntryField field(host, text);
        // The key has to be sent first, as the caret and the log checked below are its results.
        EXPECT_EQ(field.on_key_down(c.key_code, c.ctrl), c.passed_on);
        EXPECT_EQ(text.position, c.caret_after);
        EXPECT_EQ(host.log, c.heard);
    }
}

// Back and Delete on a selection remove it, wherever the caret is (the control leaves it at
// 0 after selecting the whole text), and say what went; the control does nothing more.
TEST(SpokenEntryField, BackOrDeleteOnASelectionRemovesIt) {
    struct Case {
        const char* what;
        std::u32string text;
        // The caret is given apart from the selection, because the result must not depend on it:
        // the rows put it at either end.
        long caret, from, to;
        int key_code;
        std::u32string left;
        Log heard;
    };
    // Five selected characters are read out, but 101 are announced by their number. The y added
    // after them lies outside the selection and has to survive.
    const std::u32string long_text(101, U'x');
    const Case cases[] = {
        {"Back on the offered text, the caret at 0", U"hello", 0, 0, 5, key::back, U"",
         {"click2", "say Deleted hello"}},
        {"Delete on the offered text, the caret at the end", U"hello", 5, 0, 5, key::del, U"",
         {"click2", "say Deleted hello"}},
        {"Back on a part selected backwards", U"hello", 1, 4, 1, key::back, U"ho",
         {"click2", "say Deleted ell"}},
        {"a long selection by its length", long_text + U"y", 0, 0, 101, key::back, U"y",
         {"click2", "say Deleted 101 characters."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingHost host;
        FakeText text;
        text.value = c.text;
        text.position = c.caret;
        text.selected_from = c.from;
        text.selected_to = c.to;
        SpokenEntryField field(host, text);
        EXPECT_FALSE(field.on_key_down(c.key_code, false));
        EXPECT_EQ(text.value, c.left);
        EXPECT_EQ(host.log, c.heard);
    }
}

// The host holds the callback back, so the log can be compared both before and after the end of
// the utterance. The caret starts at the fake's default of 0.
TEST(SpokenEntryField, TheBeepAfterLeftAtTheStartComesOnlyOnceTheCharacterHasBeenSpoken) {
    RecordingHost host;
    FakeText text;
    text.value = U"ab";
    SpokenEntryField field(host, text);
    field.on_key_down(key::left, false);
    EXPECT_EQ(host.log, (Log{"click2", "say-then ah"}));
    // Stops the test here if no callback was handed over, since calling an empty std::function
    // throws.
    ASSERT_TRUE(host.pending_done);
    host.pending_done();
    EXPECT_EQ(host.log, (Log{"click2", "say-then ah", "BEEP"}));
}

TEST(SpokenEntryField, TypedCharactersAreEchoedButNotControlCharactersOrKeysThatTypeNothing) {
    struct Case {
        int key_code;
        char32_t unicode;
        Log heard;
    };
    // A character other than 0 decides by itself: ř is echoed with key code 0, while 13, 27 and 8
    // are control codes and stay silent. With character 0 the key code is used if it can be a
    // character, so '1' is echoed and Delete and F5 are not.
    const Case cases[] = {
        {'A', U'a', {"echo a"}},
        {' ', U' ', {"echo  "}},
        {0, U'ř', {"echo ř"}},
        {key::enter, 13, {}},
        {key::escape, 27, {}},
        {key::back, 8, {}},
        {key::del, 0, {}},                // Delete types nothing
        {key::function_key(5), 0, {}},    // nor does a function key
        {'1', 0, {"echo 1"}},             // a key code alone, within one byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_code);
        RecordingHost host;
        FakeText text;
        SpokenEntryField field(host, text);
        // True in each row, echoed or not: the echo never keeps the character from the control.
        EXPECT_TRUE(field.on_char(c.key_code, c.unicode));
        EXPECT_EQ(host.log, c.heard);
    }
}

// Braille keys 'F' (dot 1), 'D' (dot 2), 'J' (dot 4).
RecordingHost braille_host() {
    RecordingHost host;
    host.braille = true;
    // D has no pattern by itself, nor do F and J together, so those chords come back as nullopt.
    host.chord_keys = {'F', 'D', 'J'};
    host.chords[{'F'}] = U"a";
    host.chords[{'D', 'F'}] = U"b";
    // Gives the tests a space typed in braille, which is what ends a word in the words echo mode.
    host.chords[{'J'}] = U" ";
    return host;
}

// F and D are noted as they go down, and the chord is looked up at the second release. The set {D,
// F} gives b, which goes in at caret 1: "xy" becomes "xby" and the caret moves to 2.
TEST(SpokenEntryField, AChordTypesItsCharacterOnceWhenItsLastKeyIsReleased) {
    RecordingHost host = braille_host();
    FakeText text;
    text.value = U"xy";
    text.position = 1;
    SpokenEntryField field(host, text);
    EXPECT_FALSE(field.on_key_down('F', false));
    EXPECT_FALSE(field.on_key_down('D', false));
    EXPECT_FALSE(field.on_char('F', U'f'));  // the chord key types no letter
    EXPECT_TRUE(field.on_key_up('F'));       // still one key held: no chord yet
    EXPECT_FALSE(field.on_key_up('D'));
    EXPECT_EQ(text.value, U"xby");
    EXPECT_EQ(text.position, 2);
    EXPECT_EQ(host.log, (Log{"chord 2", "say b"}));
    // The next chord starts afresh.
    field.on_key_down('F', false);
    // One key makes a whole chord here. If D were still remembered from the chord before, the set
    // would again be {D, F} and a second b would be typed.
    EXPECT_FALSE(field.on_key_up('F'));
    EXPECT_EQ(text.value, U"xbay");
}

TEST(SpokenEntryField, AChordOfNothingTypesNothingAndCaretKeysEndThePrefixModes) {
    RecordingHost host = braille_host();
    FakeText text;
    SpokenEntryField field(host, text);
    field.on_key_down('J', false);
    field.on_key_down('F', false);
    EXPECT_TRUE(field.on_key_up('J'));
    // The last release is used up even though the chord typed nothing, so the return value doesn't
    // tell whether a character was written.
    EXPECT_FALSE(field.on_key_up('F'));  // J+F is no pattern of the table
    EXPECT_EQ(text.value, U"");
    host.log.clear();
    field.on_key_down(key::left, false);
    // The prefix is reset before the key does its usual work, so its entry comes ahead of the
    // click.
    EXPECT_EQ(host.log, (Log{"reset-prefix", "click2", "BEEP"}));
    // Without braille a chord key is an ordinary letter.
    host.braille = false;
    // The same field object is used on, so braille must be asked about at each key and not just
    // once when the field is built.
    EXPECT_TRUE(field.on_key_down('F', false));
    EXPECT_TRUE(field.on_key_up('F'));
}

TEST(SpokenEntryField, ABrailleCharacterIsEchoedByTheEchoModeAndASpaceSpeaksTheWordBeforeIt) {
    struct Case {
        KeyEchoMode mode;
        std::u32string before;
        Log heard;
    };
    // The chord J types a space in each row. Voice mode speaks it, while the sound and words modes
    // play its cue. Words mode then adds the word just ended, "two" out of "one two", and nothing
    // more when no word stands before the space.
    const Case cases[] = {
        {KeyEchoMode::voice, U"one two", {"chord 1", "say  "}},
        {KeyEchoMode::sound, U"one two", {"chord 1", "cue esign"}},
        {KeyEchoMode::words, U"one two", {"chord 1", "cue esign", "say two"}},
        {KeyEchoMode::words, U"", {"chord 1", "cue esign"}},
    };
    for (const Case& c : cases) {
        RecordingHost host = braille_host();
        host.mode = c.mode;
        FakeText text;
        text.value = c.before;
        // Puts the caret after the last word, so the space typed there ends that word.
        text.position = static_cast<long>(c.before.size());
        SpokenEntryField field(host, text);
        field.on_key_down('J', false);
        field.on_key_up('J');
        EXPECT_EQ(host.log, c.heard);
    }
}

}  // namespace
}  // namespace vornix
