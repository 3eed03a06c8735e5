/*
 * Sends printed text through the console and checks what comes out: requests on the speech and
 * sound queues, edits to the text area, and a stored pitch. The first tests call the pure text and
 * sequence functions directly. The fixture tests call _display_output while FakeWorkers drains
 * both queues on its own threads and logs requests as strings, and FakeDisplay applies what it
 * receives with the same text functions. Tests about gathered output swap the process-wide GUI
 * poster for a held queue, which has to be in place before anything is printed. The last two tests
 * do without the fakes, one leaving the queues unserved and one running the real speech worker.
 */
#include "app/output_console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "audio/speech_worker.h"
#include "audio/voice.h"
#include "common/gui_post.h"
#include "common/text.h"

namespace vornix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::u32string U(const std::string& s) { return utf8_to_u32(s); }
std::string S(const std::u32string& s) { return u32_to_utf8(s); }

// Splits at newlines, running one step past the last character so that the end of the text closes
// the final line. Hence "a\n" gives "a" and "", and an empty text gives one empty line. The line
// counts below include that open last line.
std::vector<std::string> lines_of(const std::string& content) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= content.size(); ++i) {
        if (i == content.size() || content[i] == '\n') {
            lines.push_back(content.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// --- Output area text -------------------------------------------------------------------

TEST(OutputAreaText, AppendsContinueTheLastLineAndAnEmptyTextChangesNothing) {
    EXPECT_EQ(S(simple_append(U(""), U("HELLO\n"))), "HELLO\n");
    EXPECT_EQ(S(simple_append(simple_append(U(""), U("A")), U("B\n"))), "AB\n");
    EXPECT_EQ(S(simple_append(U("AB\n"), U(""))), "AB\n");
    EXPECT_EQ(S(simple_append(U("AB\n"), U("\n"))), "AB\n\n");
    EXPECT_EQ(S(simple_append(U(""), U("a\n\nb"))), "a\n\nb");
}

TEST(OutputAreaText, LongLinesAreCutAt80Columns) {
    struct Case { std::size_t length; std::vector<std::size_t> pieces; };
    // A line that is an exact multiple of 80 gets no empty line after it: 160 characters give 80
    // and 80, not a third piece.
    for (const Case& c : std::vector<Case>{{80, {80}}, {81, {80, 1}}, {160, {80, 80}},
                                           {200, {80, 80, 40}}}) {
        auto lines = lines_of(S(simple_append(U(""), std::u32string(c.length, U'x'))));
        std::vector<std::size_t> sizes;
        for (const auto& l : lines) sizes.push_back(l.size());
        EXPECT_EQ(sizes, c.pieces) << c.length;
    }
    // A line left open is cut with what continues it: an open line of 3 and 80 more are a
    // line of 80 and one of 3, and an open line that grows a character at a time (PRINT "X";
    // in a loop) is cut the same way.
    auto lines = lines_of(S(simple_append(U("abc"), std::u32string(80, U'x'))));
    // The open "abc" leaves room for 77 of the 80 new characters, and the other 3 start the next
    // line.
    EXPECT_EQ(lines, (std::vector<std::string>{"abc" + std::string(77, 'x'), "xxx"}));
    std::u32string area = U("READY\n");
    for (int i = 0; i < 200; ++i) area = simple_append(area, U("X"));
    EXPECT_EQ(lines_of(S(area)),
              (std::vector<std::string>{"READY", std::string(80, 'X'), std::string(80, 'X'),
                                        std::string(40, 'X')}));
    // Code points, not bytes, are counted.
    auto czech = lines_of(S(simple_append(U(""), std::u32string(81, U'ř'))));
    // In UTF-8 this letter takes two bytes, so 81 of them are 162 bytes. Cutting by bytes would
    // make three lines instead of two.
    ASSERT_EQ(czech.size(), 2u);
    EXPECT_EQ(utf8_to_u32(czech[0]).size(), 80u);
}

TEST(OutputAreaText, OnlyTheLast24LinesRemain) {
    std::u32string area;
    for (int i = 1; i <= 30; ++i) area = simple_append(area, U("L" + std::to_string(i) + "\n"));
    auto lines = lines_of(S(area));
    // Thirty ended lines leave an empty open line as the 31st. Keeping the last 24 drops the first
    // seven, so L8 is on top and the empty line counts as one of the 24.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines.front(), "L8");
    EXPECT_EQ(lines[22], "L30");
    EXPECT_EQ(lines.back(), "");
}

TEST(OutputAreaText, PositionedWritesOverwriteWithoutInserting) {
    struct Case {
        const char* name;
        std::string content;
        std::string text;
        int row, col;
        std::string expected;
    };
    const std::string x80(80, 'x');
    // Row and column count from zero. Missing rows are made with newlines and missing columns with
    // spaces, so (5, 10) in an empty area needs five newlines and ten spaces. In the wrap case
    // "12" fills columns 78 and 79 and "345" lands on "abc" in the next row. Empty text still pads
    // through the column itself: "cd" with column 3 becomes four characters long. A newline in the
    // text moves to column 0 of the next row without cutting what stands there.
    const std::vector<Case> cases = {
        {"empty area", "", "HI\n", 5, 10, "\n\n\n\n\n          HI\n"},
        {"overwrite", "abcdef", "XY", 0, 2, "abXYef"},
        {"wrap at column 80", x80 + "\nabcdefgh", "12345", 0, 78,
         std::string(78, 'x') + "12\n345defgh"},
        {"empty text pads through the column", "ab\ncd", "", 1, 3, "ab\ncd  "},
        {"newline keeps the next row's rest", "aaaa\nbbbb", "X\nY", 0, 1, "aXaa\nYbbb"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(insert_text_at_position(U(c.content), U(c.text), c.row, c.col)), c.expected)
            << c.name;
    }
}

TEST(OutputAreaText, APositionedWriteMayLeave25LinesUntilTheNextAppend) {
    std::u32string area = insert_text_at_position(U(""), U("END\n"), 23, 0);
    // END stands in row 23, the 24th line, and its newline opens a 25th. A positioned write does
    // not trim the top.
    EXPECT_EQ(lines_of(S(area)).size(), 25u);
    area = simple_append(area, U("x"));
    auto lines = lines_of(S(area));
    // The append trims first-in lines again: one blank row goes from the top, which moves END from
    // index 23 to 22, and "x" fills the open line.
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[22], "END");
    EXPECT_EQ(lines.back(), "x");
}

// --- Sequences --------------------------------------------------------------------------

TEST(SpeechControlSequences, SegmentsAndShownText) {
    using Segs = std::vector<ScsSegment>;
    struct Case { std::string text; Segs segments; std::string shown; };
    // The letter after "!%" is reported in upper case, and the parameter runs on through digits,
    // points, colons, slashes and asterisks. That is why the full stop in "W2. Now" belongs to the
    // parameter and is not shown. An unknown letter such as X still forms a sequence and is cut
    // out, while "!%" with no letter after it stays ordinary text.
    const std::vector<Case> cases = {
        {"HELLO!%E3WORLD", {{"text", "HELLO"}, {"E", "3"}, {"text", "WORLD"}}, "HELLOWORLD"},
        {"HELLO!%e3WORLD", {{"text", "HELLO"}, {"E", "3"}, {"text", "WORLD"}}, "HELLOWORLD"},
        {"HELLO!%T440 WORLD", {{"text", "HELLO"}, {"T", "440"}, {"text", " WORLD"}}, "HELLO WORLD"},
        {"HELLO!%", {{"text", "HELLO!%"}}, "HELLO!%"},
        {"a!%1b", {{"text", "a!%1b"}}, "a!%1b"},
        {"!%W2!%P80", {{"W", "2"}, {"P", "80"}}, ""},
        {"Wait!%W2. Now", {{"text", "Wait"}, {"W", "2."}, {"text", " Now"}}, "Wait Now"},
        {"!%T440:550/500*2x", {{"T", "440:550/500*2"}, {"text", "x"}}, "x"},
        {"A!%X12B", {{"text", "A"}, {"X", "12"}, {"text", "B"}}, "AB"},
        // Decimal digits of any script belong to the parameter.
        {"!%E\u0663z", {{"E", "\u0663"}, {"text", "z"}}, "z"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        // Both functions get the same text because they must agree: the shown text equals the
        // "text" segments joined together.
        EXPECT_EQ(_parse_scs_segments(c.text), c.segments) << c.text;
        EXPECT_EQ(remove_scs(c.text), c.shown) << c.text;
    }
}

// --- Requests -----------------------------------------------------------------------------

std::string describe(const SpeechRequest& r) {
    std::string out = kind_name(r.kind);
    // An absent is_ssml and a false one are logged differently, so a test can tell bare text from
    // text that carries an explicit plain flag.
    if (r.is_ssml) out += *r.is_ssml ? "(ssml)" : "(plain pair)";
    out += " " + r.text.value_or("<none>");
    // The pitch is logged for blocking speech alone. Expected strings for other kinds carry no
    // pitch even when the options set one.
    if (r.kind == SpeechKind::SPEAK_BLOCKING) {
        char pitch[32];
        std::snprintf(pitch, sizeof pitch, " @%g", r.pitch_period);
        out += pitch;
    }
    return out;
}

std::string describe(const SoundRequest& r) {
    char buf[64];
    // A click without a pitch is logged as @-1, which cannot be mistaken for a real pitch in the
    // expected strings.
    if (r.kind == SoundKind::CLICK) {
        std::snprintf(buf, sizeof buf, "CLICK %d @%d", r.click, r.pitch_period.value_or(-1));
        return buf;
    }
    std::string freqs;
    // An empty frequency list comes out as "[]", which is how pauses and waits appear in the log.
    // Two frequencies are joined by a colon, as in "440.0:550.0".
    for (double f : r.tone.frequencies) {
        if (!freqs.empty()) freqs += ":";
        freqs += number_text(f);
    }
    // snprintf cuts the entry at 63 characters, so a new case with a long frequency list would
    // need a larger buffer to be compared in full.
    std::snprintf(buf, sizeof buf, "%s [%s] %g *%d", kind_name(r.kind), freqs.c_str(), r.tone.length,
                  r.tone.shape);
    return buf;
}

// Workers that record each request in one log and finish it after `speech_time`.
class FakeWorkers {
public:
    // The threads start in the constructor body, when the queues, the mutex and the stop flag they
    // use have all been constructed.
    explicit FakeWorkers(std::chrono::milliseconds speech_time = 0ms) {
        speech_ = std::thread([this, speech_time] {
            while (!stop_) {
                // The 10 ms timeout brings the loop back to the stop flag; a get without a limit
                // could keep the destructor waiting in join.
                auto r = tts_queue.get(10ms);
                if (!r) continue;
                // Logging comes before the done signal and task_done. A caller woken by done
                // therefore finds its own request in the log, and an unfinished count of zero
                // means nothing is still to be logged.
                log(describe(*r));
                std::this_thread::sleep_for(speech_time);
                // A request need not carry a done signal, so the pointer is tested before it is
                // set.
                if (r->done) r->done->set();
                tts_queue.task_done();
            }
        });
        sound_ = std::thread([this] {
            while (!stop_) {
                auto r = sound_queue.get(10ms);
                if (!r) continue;
                log(describe(*r));
                if (r->done) r->done->set();
                sound_queue.task_done();
            }
        });
    }
    // Both threads must have ended before the queues and the log are destroyed, because their
    // loops use them until the stop flag is seen.
    ~FakeWorkers() {
        stop_ = true;
        speech_.join();
        sound_.join();
    }
    // Returns a copy taken under the lock, so the caller can read it while the workers go on
    // adding entries.
    std::vector<std::string> requests() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // Whether every request put so far has been logged and finished; the deadline only
    // guards against a hang.
    bool wait_until_served(std::chrono::milliseconds deadline = 10s) {
        const auto until = Clock::now() + deadline;
        while (tts_queue.unfinished() > 0 || sound_queue.unfinished() > 0) {
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    SpeechQueue tts_queue;
    SoundQueue sound_queue;

private:
    void log(std::string entry) {
        std::lock_guard lock(mutex_);
        log_.push_back(std::move(entry));
    }
    std::mutex mutex_;
    std::vector<std::string> log_;
    std::atomic<bool> stop_{false};
    std::thread speech_, sound_;
};

// A display that keeps the area as text by the console's own rules and records each call.
class FakeDisplay : public OutputConsole::Display {
public:
    void simple_append(const std::string& text) override {
        calls.push_back("append " + text);
        // The namespace has to be written out: inside the class the member of the same name hides
        // the free function.
        area = vornix::simple_append(area, U(text));
    }
    void insert_text_at_position(const std::string& text, int row, int col) override {
        calls.push_back("at " + std::to_string(row) + "," + std::to_string(col) + " " + text);
        area = vornix::insert_text_at_position(area, U(text), row, col);
    }
    void clear() override {
        calls.push_back("clear");
        area.clear();
    }
    std::u32string area;
    std::vector<std::string> calls;
};

class OutputConsoleTest : public ::testing::Test {
protected:
    explicit OutputConsoleTest(std::chrono::milliseconds speech_time = 0ms)
        : workers(speech_time), display(std::make_shared<FakeDisplay>()) {}

    OutputConsole make_console() {
        OutputConsole::Services services;
        // The services point into the fixture, so a console made here must not outlive the test
        // body. The lambdas read the fixture's values at the time of the call, which lets a test
        // change the mode after the console exists.
        services.tts_queue = &workers.tts_queue;
        services.sound_queue = &workers.sound_queue;
        services.output_mode = [this] { return output_mode.load(); };
        services.set_pitch_period = [this](int p) { stored_pitch = p; };
        return OutputConsole(services, display);
    }

    FakeWorkers workers;
    std::shared_ptr<FakeDisplay> display;
    // With 0 the console both shows and speaks; with 1 it shows the text and makes no requests.
    std::atomic<int> output_mode{0};
    // Stays at -1 until the console hands over a pitch, so -1 proves that no pitch sequence was
    // carried out.
    std::atomic<int> stored_pitch{-1};
};

OutputOptions at_pitch(int pitch) {
    OutputOptions o;
    o.pitch = pitch;
    return o;
}

// A pause is a sound request without frequencies. It has length 250 and shape 5; the waits of the
// W sequence differ from it in length.
const std::string kPause = "SOUND [] 250 *5";

// The body goes in as it is, so expected text must already be escaped, as in "A &amp; B".
std::string ssml(const std::string& pitch, const std::string& body) {
    return "<speak version=\"1.0\"><prosody pitch=\"" + pitch + "\">" + body +
           "</prosody></speak>";
}

TEST_F(OutputConsoleTest, TextBecomesTheseRequestsInOrder) {
    const std::string br = "<break time=\"250ms\"/>";
    // Pitch becomes a percentage once the text is sent as SSML. The expected values fit two
    // percent for each step away from 56, held between -40 and 40: 50 gives 12%, 60 gives -8%,
    // while 0 would give 112% and is held at 40%, and 255 ends at -40%.
    struct Case { std::string text; int pitch; std::vector<std::string> requests; };
    // Numbers outside a range are brought into it or replaced: click 25 becomes 19, and pitch 0 or
    // an empty pitch becomes 56. A wait lasts 50 per unit with at least one unit, so W0 gives 50
    // and W20 gives 1000. A tone without a length gets 1300 and shape 0. A malformed parameter,
    // such as "3.5" for a click or "440*2/500" for a tone, makes no request, yet its characters
    // are not spoken either.
    const std::vector<Case> cases = {
        {"HELLO!%T440 WORLD", 56,
         {"SPEAK_BLOCKING HELLO @56", "SOUND [440.0] 1300 *0", "SPEAK_BLOCKING WORLD @56"}},
        {"A & B; C.", 50,
         {"SPEAK_BLOCKING(ssml) " + ssml("12%", "A &amp; B" + br + "C") + " @50"}},
        // The cleaning: no leading or trailing punctuation; plain text travels unescaped.
        {"HELLO.", 56, {"SPEAK_BLOCKING HELLO @56"}},
        {", HELLO", 56, {"SPEAK_BLOCKING HELLO @56"}},
        {"A & B", 56, {"SPEAK_BLOCKING A & B @56"}},
        {"1, 2", 56, {"SPEAK_BLOCKING 1, 2 @56"}},
        // Punctuation pauses: one to three marks; four are neither spoken nor a pause.
        {"?", 56, {kPause}},
        {". .", 56, {kPause}},
        {"...", 56, {kPause}},
        {"\u2026", 56, {kPause}},
        {"....", 56, {}},
        {";\t;", 56, {}},
        // One break for every semicolon run.
        {"1; 2", 56, {"SPEAK_BLOCKING(ssml) " + ssml("0%", "1" + br + "2") + " @56"}},
        {"1;;2", 56, {"SPEAK_BLOCKING(ssml) " + ssml("0%", "1" + br + "2") + " @56"}},
        {"1 ; , ; 2, 3", 56, {"SPEAK_BLOCKING(ssml) " + ssml("0%", "1" + br + "2, 3") + " @56"}},
        {"X;Y", 0, {"SPEAK_BLOCKING(ssml) " + ssml("40%", "X" + br + "Y") + " @0"}},
        {"X;Y", 60, {"SPEAK_BLOCKING(ssml) " + ssml("-8%", "X" + br + "Y") + " @60"}},
        {"X;Y", 255, {"SPEAK_BLOCKING(ssml) " + ssml("-40%", "X" + br + "Y") + " @255"}},
        // Clicks.
        {"HELLO!%E3WORLD", 56, {"SPEAK_BLOCKING HELLO @56", "CLICK 3 @56", "SPEAK_BLOCKING WORLD @56"}},
        {"!%e25", 70, {"CLICK 19 @70"}},
        {"!%E", 56, {"CLICK 0 @56"}},
        {"!%E3.5", 56, {}},
        // Pitch.
        {"A!%P80 B!%E1", 56, {"SPEAK_BLOCKING A @56", "SPEAK_BLOCKING B @80", "CLICK 1 @80"}},
        {"A!%P0 B", 70, {"SPEAK_BLOCKING A @70", "SPEAK_BLOCKING B @56"}},
        {"A!%P B", 70, {"SPEAK_BLOCKING A @70", "SPEAK_BLOCKING B @56"}},
        {"A!%P8.0 B", 70, {"SPEAK_BLOCKING A @70", "SPEAK_BLOCKING B @70"}},
        // Tones.
        {"!%T440:550/500*2", 56, {"SOUND [440.0:550.0] 500 *2"}},
        {"!%T440*2/500", 56, {}},
        {"!%T/500", 56, {}},
        {"!%T0/500", 56, {"SOUND [0.0] 500 *0"}},
        {"!%T261.6::330", 56, {"SOUND [261.6:330.0] 1300 *0"}},
        {"!%T440/", 56, {}},
        // Waits.
        {"!%W", 56, {"SOUND [] 50 *5"}},
        {"!%W0", 56, {"SOUND [] 50 *5"}},
        {"!%W20", 56, {"SOUND [] 1000 *5"}},
        {"First.!%W2 Second.", 56,
         {"SPEAK_BLOCKING First @56", "SOUND [] 100 *5", "SPEAK_BLOCKING Second @56"}},
        {"Wait!%W2. Now", 56, {"SPEAK_BLOCKING Wait @56", "SPEAK_BLOCKING Now @56"}},
        // Unknown letters and a "!%" without a letter.
        {"A!%X12B", 56, {"SPEAK_BLOCKING A @56", "SPEAK_BLOCKING B @56"}},
        {"HELLO!%", 56, {"SPEAK_BLOCKING HELLO!% @56"}},
        // A program's text is never markup: plain as it is, escaped inside SSML.
        {"<voice>", 56, {"SPEAK_BLOCKING <voice> @56"}},
        {"<voice>; </speak>", 56,
         {"SPEAK_BLOCKING(ssml) " + ssml("0%", "&lt;voice&gt;" + br + "&lt;/speak&gt;") + " @56"}},
    };
    OutputConsole console = make_console();
    std::size_t seen = 0;
    for (const Case& c : cases) {
        // The pitch is passed anew for each case, so a P sequence in one case has no effect on the
        // next. The call returns after its requests were served, which is why the log can be read
        // straight away.
        console._display_output(c.text, at_pitch(c.pitch));
        auto all = workers.requests();
        // The log keeps growing over all cases; the entries from seen onwards are the ones this
        // case added.
        std::vector<std::string> got(all.begin() + static_cast<long>(seen), all.end());
        seen = all.size();
        EXPECT_EQ(got, c.requests) << c.text;
    }
}

TEST_F(OutputConsoleTest, APitchSequenceIsKeptForLaterOutput) {
    OutputConsole console = make_console();
    console._display_output("A!%P80 B", at_pitch(56));
    EXPECT_EQ(stored_pitch.load(), 80);
    // Back to the unset mark, so the value checked next can come from the second call alone.
    stored_pitch = -1;
    console._display_output("A!%P8x B", at_pitch(56));  // "8" is the parameter, valid
    EXPECT_EQ(stored_pitch.load(), 8);
}

TEST_F(OutputConsoleTest, ShownTextIsAppendedOrWrittenAtTheCursor) {
    OutputConsole console = make_console();
    console._display_output("HELLO!%T440 WORLD", {});
    OutputOptions no_newline;
    no_newline.add_newline = false;
    console._display_output("A", no_newline);
    console._display_output("B", {});
    // A row without a column is not a position: this text is appended like any other.
    OutputOptions row_only;
    row_only.cursor_row = 5;
    console._display_output("R", row_only);
    OutputOptions both;
    both.cursor_row = 5;
    both.cursor_col = 10;
    console._display_output("HI", both);
    // Empty text without a newline still reaches the display, as an append of nothing, and blank
    // text keeps its spaces.
    console._display_output("", no_newline);
    console._display_output("   ", {});
    console._erase_output();
    // No GUI thread is held back in this test, so each output arrives as a call of its own and can
    // be checked one by one.
    EXPECT_EQ(display->calls,
              (std::vector<std::string>{"append HELLO WORLD\n", "append A", "append B\n",
                                        "append R\n", "at 5,10 HI\n", "append ", "append    \n",
                                        "clear"}));
    // Blank text is shown but never spoken.
    for (const auto& r : workers.requests()) EXPECT_EQ(r.find("   "), std::string::npos) << r;
}

TEST_F(OutputConsoleTest, Mode1ShowsWithoutSpeakingOrRunningSequences) {
    OutputConsole console = make_console();
    output_mode = 1;
    // The sequences are cut from the shown text but not carried out, the pitch included, so the
    // stored pitch has to keep its -1.
    console._display_output("HELLO!%P80!%T440/3000 WORLD!%W40", at_pitch(56));
    EXPECT_EQ(display->calls, (std::vector<std::string>{"append HELLO WORLD\n"}));
    // The tone and the wait would each be a sound request, speech a speech request.
    ASSERT_TRUE(workers.wait_until_served());
    // An empty log proves something only after both queues have been drained; a request still
    // queued would not have been logged yet.
    EXPECT_TRUE(workers.requests().empty());
    EXPECT_EQ(stored_pitch.load(), -1);
}

TEST_F(OutputConsoleTest, NonblockingOutputIsPurgedPlainTextWithoutItsSequences) {
    OutputConsole console = make_console();
    OutputOptions o;
    o.nonblocking = true;
    o.pitch = 80;
    // The click is dropped instead of being queued, and the full stop and the tag stay in the
    // text, unlike on the blocking path, which strips outer punctuation. The blank text that
    // follows adds no request.
    console._display_output("HI!%E3 THERE. <voice name=\"x\">", o);
    console._display_output("  ", o);
    // Nonblocking output does not wait for the worker, so the test has to wait before it reads the
    // log.
    ASSERT_TRUE(workers.wait_until_served());
    // No "(ssml)" and no "(plain pair)": the worker gets bare text, which it never parses.
    EXPECT_EQ(workers.requests(),
              (std::vector<std::string>{"SPEAK_PURGE HI THERE. <voice name=\"x\">"}));
}

// --- Gathered output ---------------------------------------------------------------------

// A GUI thread that runs posted and delayed calls only when the test says so, and counts
// what is waiting.
class HeldGuiThread {
public:
    // The queue is held through a shared pointer that the two posted lambdas copy, so it lives as
    // long as either of them does, even beyond this object.
    HeldGuiThread() : calls_(std::make_shared<Calls>()) {
        set_gui_poster(
            [calls = calls_](GuiCall call) {
                std::lock_guard lock(calls->mutex);
                calls->queue.push_back(std::move(call));
            },
            [calls = calls_](std::chrono::milliseconds, GuiCall call) {
                // The delay is ignored: delayed calls join the same queue in posting order and run
                // when the test asks, which keeps the tests independent of real time.
                std::lock_guard lock(calls->mutex);
                calls->queue.push_back(std::move(call));
            });
    }
    ~HeldGuiThread() { set_gui_poster({}); }
    std::size_t waiting() {
        std::lock_guard lock(calls_->mutex);
        return calls_->queue.size();
    }
    // The queue is swapped out under the lock and its calls run without it. A call that posts
    // another one would otherwise lock the same mutex twice; this way the new call waits for the
    // next run.
    void run_pending() {
        std::deque<GuiCall> now;
        {
            std::lock_guard lock(calls_->mutex);
            now.swap(calls_->queue);
        }
        for (auto& call : now) call();
    }

private:
    struct Calls {
        std::mutex mutex;
        std::deque<GuiCall> queue;
    };
    std::shared_ptr<Calls> calls_;
};

OutputOptions shown_as(std::optional<int> row, std::optional<int> col, bool newline = true) {
    OutputOptions o;
    o.cursor_row = row;
    o.cursor_col = col;
    o.add_newline = newline;
    return o;
}

// Whatever a program prints between two turns of the GUI thread, one posted call puts it
// into the area, and the area then reads as if each output had gone in by itself.
TEST_F(OutputConsoleTest, OutputGatheredBetweenTurnsOfTheGuiThreadIsOneCallWithTheSameArea) {
    struct Output {
        std::string text;
        OutputOptions options;
        // When set, the output stands for _erase_output, and its text and options are ignored.
        bool erase = false;
    };
    auto lines = [](int from, int to) {
        std::vector<Output> out;
        for (int i = from; i <= to; ++i) out.push_back({"L" + std::to_string(i), {}});
        return out;
    };
    auto x_times = [](int n) {
        return std::vector<Output>(static_cast<std::size_t>(n), Output{"X", shown_as({}, {}, false)});
    };
    auto join = [](std::vector<Output> a, const std::vector<Output>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<Output> outputs;
    };
    const std::vector<Case> cases = {
        {"a few lines", lines(1, 3)},
        {"more lines than the area keeps", lines(1, 100)},
        {"an open line growing past 80", join(lines(1, 2), x_times(200))},
        {"an open line, then many lines", join(x_times(50), lines(1, 30))},
        {"positioned writes among lines",
         join(join(lines(1, 30), {{"AT", shown_as(2, 5)}, {"B", shown_as({}, {}, false)}}), lines(31, 33))},
        {"an erase among lines", join(join(lines(1, 5), {{"", {}, true}}), lines(6, 8))},
        {"lines, then a positioned write past the 24th row",
         join(lines(1, 40), {{"END", shown_as(30, 0)}})},
    };
    // Mode 1 keeps speech out of it, so printing does not wait for the workers and nothing but the
    // area is compared.
    output_mode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What the area holds when every output goes in by itself.
        std::u32string expected = U("OLD\nOPEN");
        // Builds the reference by applying the outputs one at a time with the plain text
        // functions. The area starts with an open line, so the first append has to continue it:
        // "L1\n" must give "OPENL1", which a folding that starts on a fresh line would get wrong.
        for (const Output& o : c.outputs) {
            std::u32string text = U(o.text) + (o.options.add_newline ? U"\n" : U"");
            if (o.erase)
                expected.clear();
            else if (o.options.cursor_row)
                expected = insert_text_at_position(expected, text, *o.options.cursor_row, *o.options.cursor_col);
            else
                expected = simple_append(expected, text);
        }
        display->area = U("OLD\nOPEN");
        display->calls.clear();
        // Made before the console and inside the loop: the console's first post must already land
        // in the held queue, and each case starts with nothing waiting.
        HeldGuiThread gui;
        OutputConsole console = make_console();
        for (const Output& o : c.outputs) {
            if (o.erase)
                console._erase_output();
            else
                console._display_output(o.text, o.options);
        }
        // However many outputs were printed, a single call is waiting, and running it must bring
        // the area to the same text as the reference.
        EXPECT_EQ(gui.waiting(), 1u);
        gui.run_pending();
        EXPECT_EQ(S(display->area), S(expected));
        // Folded: never more calls than the positioned writes and the appends between them.
        EXPECT_LE(display->calls.size(), 6u);
        // The next output waits for the next turn.
        console._display_output("NEXT", {});
        // The empty test comes first because back() must not be called on an empty vector.
        EXPECT_TRUE(display->calls.empty() || display->calls.back() != "append NEXT\n");
        EXPECT_EQ(gui.waiting(), 1u);
        gui.run_pending();
        EXPECT_EQ(display->calls.back(), "append NEXT\n");
    }
}

// A window that does not take the output makes the printing thread wait, without growing
// what is gathered: once the window takes it, or once it closes, the thread goes on.
TEST_F(OutputConsoleTest, PrintingWaitsForAWindowThatFallsBehind) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "the window closes" : "the window takes the output");
        display->area.clear();
        display->calls.clear();
        HeldGuiThread gui;
        std::atomic<bool> closing{false};
        OutputConsole::Services services;
        // No queues are set in these services; mode 1 makes no requests that would need them.
        services.output_mode = [] { return 1; };
        services.closing = [&closing] { return closing.load(); };
        OutputConsole console(services, display);
        std::atomic<int> printed{0};
        // An open line that never ends and cannot be folded, and positioned writes.
        std::thread program([&] {
            // Every hundredth output is a positioned write, starting with the first, so the
            // gathered appends are broken up again and again and cannot shrink to one short piece.
            for (int i = 0; i < 20000; ++i) {
                if (i % 100 == 0)
                    console._display_output("P", shown_as(1, 1, false));
                else
                    console._display_output("X", shown_as({}, {}, false));
                ++printed;
            }
        });
        const auto guard = Clock::now() + 20s;
        // It stops short of the end and stays stopped while nothing is taken.
        int before = -1;
        // Two equal counts taken 50 ms apart, with something already printed, are read as a
        // printing thread that has stopped. The guard ends the loop if it never does.
        while (Clock::now() < guard) {
            std::this_thread::sleep_for(50ms);
            const int now = printed.load();
            if (now > 0 && now == before) break;
            before = now;
        }
        EXPECT_LT(printed.load(), 20000);
        // The waiting must not add posts: one call is pending although many outputs have been
        // gathered behind it.
        EXPECT_EQ(gui.waiting(), 1u);
        if (closes) {
            // Nothing runs the pending call in this branch, so the closing flag alone has to
            // release the printing thread.
            closing = true;
        } else {
            // Each run takes what has been gathered and lets the thread print on until it falls
            // behind again, so the loop repeats until all 20000 outputs are through.
            while (printed.load() < 20000 && Clock::now() < guard) {
                gui.run_pending();
                std::this_thread::sleep_for(1ms);
            }
        }
        // The thread uses the console and the counter by reference, so it has to end before this
        // scope does.
        program.join();
        EXPECT_EQ(printed.load(), 20000);
        // Outputs printed after the last run in the loop may still be waiting, so one more turn is
        // needed before the area is read.
        gui.run_pending();
        if (!closes) {
            for (const auto& line : lines_of(S(display->area))) EXPECT_LE(U(line).size(), kOutputLineWidth);
        }
    }
}

class SlowSpeechTest : public OutputConsoleTest {
protected:
    // Gives each speech request a duration long enough to measure; sounds are still finished at
    // once.
    SlowSpeechTest() : OutputConsoleTest(150ms) {}
};

TEST_F(SlowSpeechTest, TheCallerWaitsUntilEachSegmentHasBeenSpoken) {
    OutputConsole console = make_console();
    auto start = Clock::now();
    console._display_output("ONE!%E1TWO", {});
    // Two spoken segments of 150 ms each make at least 300 ms, and the click between them adds no
    // time of its own. Had the caller not waited, the call would return far sooner.
    EXPECT_GE(Clock::now() - start, 300ms);
    EXPECT_EQ(workers.requests(), (std::vector<std::string>{"SPEAK_BLOCKING ONE @56",
                                                             "CLICK 1 @56",
                                                             "SPEAK_BLOCKING TWO @56"}));
}

TEST(OutputConsoleWithoutWorkers, WaitsEndAtTheirLimits) {
    SpeechQueue tts;
    SoundQueue sound;
    OutputConsole::Services services;
    services.tts_queue = &tts;
    services.sound_queue = &sound;
    // With nothing added per character, the limit for "HELLO" is the 100 ms base alone.
    services.speech_wait_base = 100ms;
    services.speech_wait_per_char = 0ms;
    // A console may be made without a display; the text then goes to the queues alone.
    OutputConsole console(services, nullptr);
    // Nobody serves the queues, so only its limit ends each wait. The guard catches a wait
    // that never ends, or one that ignores the 100 ms base for the 30 s default.
    constexpr auto hang_guard = 20s;
    struct Case { std::string text; std::chrono::milliseconds limit; };
    for (const Case& c : std::vector<Case>{{"HELLO", 100ms},     // speech safety net
                                           {"?", 300ms},         // punctuation pause
                                           {"!%E1", 2000ms},     // click
                                           {"!%W2", 1100ms}}) {  // wait of 100 ms
        auto start = Clock::now();
        console._display_output(c.text, {});
        auto took = Clock::now() - start;
        // The limits are lower bounds, since a loaded machine can only make a wait longer. The
        // upper guard is loose for the same reason, yet stays below the 30 s default.
        EXPECT_GE(took, c.limit) << c.text;
        EXPECT_LT(took, hang_guard) << c.text;
    }
}

// The real speech worker with the transcript voice: printed markup is heard literally on
// every path.
TEST(OutputConsoleWithSpeechWorker, PrintedMarkupIsSpokenAsItsCharacters) {
    SpeechQueue tts;
    // The voice belongs to the worker through the unique_ptr returned below; this pointer only
    // borrows it. It is atomic because the test polls it while the worker may still be making the
    // voice.
    std::atomic<TranscriptVoice*> voice{nullptr};
    SpeechWorker worker(tts, [&voice]() -> std::unique_ptr<Voice> {
        TranscriptOptions options;
        options.per_char = 1ms;
        auto made = std::make_unique<TranscriptVoice>(options);
        voice = made.get();
        return made;
    });
    worker.start();
    OutputConsole::Services services;
    services.tts_queue = &tts;
    OutputConsole console(services, nullptr);
    console._display_output("<voice gender=\"female\">hi</voice>", {});
    // The semicolon sends this text down the SSML path, where it is escaped. The voice must still
    // give back the original characters, with the semicolon gone because it turned into a break.
    console._display_output("<voice>; a & b", {});
    OutputOptions nonblocking;
    nonblocking.nonblocking = true;
    console._display_output("<speak>x</speak>", nonblocking);
    auto deadline = Clock::now() + 5s;
    std::vector<TranscriptEntry> heard;
    // The third output is nonblocking, so its transcript entry can appear after the call has
    // returned and has to be polled for.
    while (Clock::now() < deadline) {
        if (voice) heard = voice.load()->transcript();
        if (heard.size() >= 3) break;
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].spoken, "<voice gender=\"female\">hi</voice>");
    EXPECT_EQ(heard[1].spoken, "<voice>a & b");
    EXPECT_EQ(heard[2].spoken, "<speak>x</speak>");
    worker.stop();
}

}  // namespace
}  // namespace vornix
