// The text viewer under Xvfb: continuous reading one line at a time, Space, selection and
// copy speech, the edges of the text, and texts downloaded from a local HTTPS server with a
// certificate the client trusts or does not. The viewer's speech goes to a queue the test
// serves itself (viewer_speech_support.h), so the order of what the user would hear is read
// from the requests. Keys are sent to the text control's handler as key events.
#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include <filesystem>

#include "app/lang.h"
#include "common/gui_post.h"
#include "dialogs/text_viewer_dialog.h"
#include "gui_test_support.h"
#include "tests/support/https_test_server.h"
#include "viewer_speech_support.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

class TextViewerTest : public ::testing::Test {
protected:
    TextViewerTest() { set_language("en"); }
    void TearDown() override { wait_windows_gone(); }

    // Builds the viewer over no window and runs it modally from a posted call.
    void run(TextViewerDialog::Options options, const std::string& title = "Viewer") {
        viewer_ = new TextViewerDialog(nullptr, title, speech_.queue, interrupt_, sounds_,
                                       std::move(options));
        show_modal_later(viewer_, result_);
    }
    static TextViewerDialog::Options showing(const std::string& text, bool auto_read = false) {
        TextViewerDialog::Options options;
        options.text_content = text;
        options.auto_read = auto_read;
        return options;
    }
    // A key pressed in the text control, as its key-down handler gets it.
    std::function<void()> press(int code, bool ctrl = false, bool shift = false) {
        return [this, code, ctrl, shift] {
            mark_ = speech_.said().size();
            send_key_down(viewer_->text_ctrl(), code, ctrl, shift);
        };
    }
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return speech_.find(text, mark_) >= 0; };
    }
    bool finished() const { return result_ != -1 && viewer_ == nullptr; }
    // The sound requests so far, as "CLICK 2" or "SOUND 200".
    std::vector<std::string> cues() {
        std::vector<std::string> found;
        while (auto request = sounds_.get_nowait()) {
            if (request->kind == SoundKind::CLICK) found.push_back("CLICK " + std::to_string(request->click));
            if (request->kind == SoundKind::SOUND)
                found.push_back("SOUND " + std::to_string(int(request->tone.frequencies.at(0))));
        }
        return found;
    }
    std::string value() const { return utf8(viewer_->text_ctrl()->GetValue()); }

    ServedSpeech speech_;
    Event interrupt_;
    SoundQueue sounds_;
    TextViewerDialog* viewer_ = nullptr;
    int result_ = -1;
    size_t mark_ = 0;
};

TEST_F(TextViewerTest, ContinuousReadingAsksForOneLineAtATime) {
    run(showing("ab\n\n x\nc", true));
    const auto only_read = [&](std::vector<std::string> expected) {
        std::vector<std::string> reads;
        for (const std::string& s : speech_.said())
            if (s.rfind("read: ", 0) == 0) reads.push_back(s);
        EXPECT_EQ(reads, expected) << speech_.transcript();
        EXPECT_EQ(speech_.pending(), 1u) << "the next line waits for this one";
    };
    Script script({
        {heard("read: ab"), [&] {
             only_read({"read: ab"});
             // The caret stands after the first character of the line read.
             EXPECT_EQ(viewer_->text_ctrl()->GetInsertionPoint(), 1);
             speech_.finish_line();
         }},
        // The empty line is passed without speech.
        {heard("read:  x"), [&] {
             only_read({"read: ab", "read:  x"});
             speech_.finish_line();
         }},
        {heard("read: c"), [&] {
             only_read({"read: ab", "read:  x", "read: c"});
             // A line of one character: the caret at its start.
             EXPECT_EQ(viewer_->text_ctrl()->GetInsertionPoint(), viewer_->text_ctrl()->XYToPosition(0, 3));
             speech_.finish_line();
         }},
        {[&] { return !viewer_->reading(); }, press(WXK_ESCAPE)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                        << speech_.transcript();
    EXPECT_EQ(result_, wxID_CANCEL);
    EXPECT_EQ(speech_.find("read: ", 0), -1);
}

TEST_F(TextViewerTest, SpaceStopsReadingAndSpaceAgainReadsTheLineFromItsStart) {
    run(showing("ab\ncd"));
    Script script({
        // Without reading aloud, the first line is spoken as it is.
        {heard("ab"), press(WXK_SPACE)},
        {heard("read: ab"), [&] {
             EXPECT_FALSE(interrupt_.is_set()) << "starting clears the interrupt event";
             press(WXK_SPACE)();
         }},
        {heard("interrupt"), [&] {
             EXPECT_FALSE(viewer_->reading());
             EXPECT_TRUE(interrupt_.is_set()) << "the key cut the line being heard";
             // The line stopped reports its end; reading does not go on by itself.
             speech_.finish_line();
             press(WXK_SPACE)();
         }},
        {heard("read: ab"), [&] {
             EXPECT_EQ(speech_.find("read: cd"), -1) << speech_.transcript();
             press(WXK_ESCAPE)();
         }},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                        << speech_.transcript();
    EXPECT_EQ(speech_.find("read: cd"), -1);
}

TEST_F(TextViewerTest, SelectingAllIsCountedAboveOneHundredCharactersAndCopyingIsConfirmed) {
    const struct {
        std::string text;
        std::string selected, copied;
    } cases[] = {
        {std::string(101, 'x'), "101 characters selected.", "Copied, 101 characters."},
        {std::string(100, 'y'), std::string(100, 'y') + " selected.", "Copied, " + std::string(100, 'y')},
        {"ř", "ř selected.", "Copied, ř"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        result_ = -1;
        mark_ = speech_.said().size();
        run(showing(c.text));
        Script script({
            {[&] { return viewer_->text_shown(); }, press('A', true)},
            {heard(c.selected), press('C', true)},
            {heard(c.copied), press(WXK_ESCAPE)},
        });
        ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                            << speech_.transcript();
        if (wxTheClipboard->Open()) {
            wxTextDataObject data;
            EXPECT_TRUE(wxTheClipboard->GetData(data));
            EXPECT_EQ(utf8(data.GetText()), c.text);
            wxTheClipboard->Close();
        }
    }
}

TEST_F(TextViewerTest, TheEdgesOfTheTextClickAndTheCaretStays) {
    run(showing("ab"));
    std::vector<std::string> at_start, at_end;
    Script script({
        {[&] { return viewer_->text_shown() && (cues(), true); }, [&] {
             viewer_->text_ctrl()->SetInsertionPoint(0);
             press(WXK_LEFT)();
             press(WXK_UP)();
             at_start = cues();
             viewer_->text_ctrl()->SetInsertionPointEnd();
             press(WXK_RIGHT)();
             press(WXK_DOWN)();
             press(WXK_PAGEDOWN)();
             at_end = cues();
             press(WXK_ESCAPE)();
         }},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
    EXPECT_EQ(at_start, (std::vector<std::string>{"CLICK 2", "CLICK 2", "CLICK 1"}));
    EXPECT_EQ(at_end, (std::vector<std::string>{"CLICK 2", "CLICK 2", "CLICK 1", "CLICK 1"}));
}

TEST_F(TextViewerTest, ReadingStartsAtTheFirstLineEqualToTheHeading) {
    const struct {
        const char* heading;
        const char* first_read;
    } cases[] = {{"Keys", "read: Keys"}, {"keys", "read: Intro"}, {" Keys", "read: Intro"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        result_ = -1;
        mark_ = speech_.said().size();
        TextViewerDialog::Options options = showing("Intro\nKeys\nmore\nKeys", true);
        options.search_heading = c.heading;
        run(std::move(options));
        Script script({{heard(c.first_read), press(WXK_ESCAPE)}});
        ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
        while (speech_.pending()) speech_.finish_line();
        // The completions are posted: they have run once the GUI thread has had its turn.
        wait_gui_turn();
    }
}

class DownloadedTextTest : public TextViewerTest {
protected:
    void SetUp() override {
        // Windows-1250 with CR line ends, as the machine's texts come.
        server_.put_file("vornix/interpreter/programs/hra.txt", "P\xF8\xEDli\x9A\r\n\x9Elu\x9Dou\xE8k\xFD");
    }
    TextViewerDialog::Options address(const std::string& url) {
        TextViewerDialog::Options options;
        options.text_url = url;
        options.base_url_prefix = server_.url("/vornix/interpreter/programs/");
        return options;
    }
    testing::HttpsTestServer server_;
};

TEST_F(DownloadedTextTest, ATextFromTheServerIsDecodedShownAndSpoken) {
    server_.use_in_this_process(true);
    for (const char* url : {"hra.txt", "/hra.txt"}) {
        SCOPED_TRACE(url);
        result_ = -1;
        mark_ = speech_.said().size();
        run(address(url));
        Script script({{heard("Příliš"), [&] {
                            EXPECT_EQ(value(), "Příliš\nžluťoučký");
                            press(WXK_ESCAPE)();
                        }}});
        ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
    }
}

TEST_F(DownloadedTextTest, AnUntrustedCertificateIsAnErrorAndTheTextIsNotShown) {
    server_.use_in_this_process(false);
    run(address("hra.txt"));
    const std::string error = "Error loading file: The server's certificate is not trusted.";
    Script script({{heard(error), [&] {
                        EXPECT_EQ(value().find("Příliš"), std::string::npos);
                        press(WXK_ESCAPE)();
                    }}});
    ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
    server_.use_in_this_process(true);
}

TEST_F(DownloadedTextTest, AddressesOutsideHttpsOrTheFolderAreNeverFetched) {
    server_.use_in_this_process(true);
    const std::string plain = "http" + server_.url("/vornix/interpreter/programs/hra.txt").substr(5);
    for (const std::string& url : {plain, std::string("../../secret.txt"), std::string("file:///etc/passwd")}) {
        SCOPED_TRACE(url);
        result_ = -1;
        mark_ = speech_.said().size();
        run(address(url));
        Script script({{heard("Error loading file: The address may not be opened."), press(WXK_ESCAPE)}});
        ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
    }
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(DownloadedTextTest, ADownloadThatEndsAfterTheViewerHasGoneIsDropped) {
    server_.use_in_this_process(true);
    run(address(server_.url("/wait?for=go")));
    Script script({{[&] { return !server_.requests().empty(); }, press(WXK_ESCAPE)}});
    ASSERT_TRUE(pump_until([&] { return finished(); })) << speech_.transcript();
    const size_t before = speech_.said().size();
    server_.put_file("go", "");
    ASSERT_TRUE(pump_until([&] {
        for (const auto& r : server_.requests())
            if (r.method == "DONE") return true;
        return false;
    }));
    // Time for the completion to arrive and be posted; it must find nobody.
    speech_.wait_served();
    pump_for(500ms);
    EXPECT_EQ(speech_.said().size(), before) << speech_.transcript();
}

// The viewer's keys case by case: the caret or selection the control's own handling would
// leave is set, the key is sent, and what is heard and played after it is compared whole.
class ViewerKeysTest : public TextViewerTest {
protected:
    struct KeyCase {
        const char* what;
        long from, to;  // the caret (from == to) or the selection when the key is handled
        int code;
        bool ctrl, shift;
        std::string said;               // what is heard after the key, "" for nothing
        std::vector<std::string> cues;  // the sounds played after it
    };
    // Shows `text` and runs the cases in order, each once the one before it has been heard.
    void run_cases(const std::string& text, const std::vector<KeyCase>& cases) {
        run(showing(text));
        std::vector<std::string> played;
        std::vector<Script::Step> steps;
        steps.push_back({[&] { return viewer_->text_shown(); }, [] {}});
        for (const KeyCase& c : cases) {
            steps.push_back({[] { return true; }, [&] {
                                 pump_for(50ms);  // the earlier keys' speech has been asked for
                                 cues();
                                 played.clear();
                                 if (c.from == c.to) viewer_->text_ctrl()->SetInsertionPoint(c.from);
                                 else viewer_->text_ctrl()->SetSelection(c.from, c.to);
                                 press(c.code, c.ctrl, c.shift)();
                             }});
            steps.push_back({[&] {
                                 for (auto& cue : cues()) played.push_back(cue);
                                 return (c.said.empty() || heard(c.said)()) && played.size() >= c.cues.size();
                             },
                             [&] {
                                 pump_for(50ms);
                                 for (auto& cue : cues()) played.push_back(cue);
                                 std::vector<std::string> said;
                                 const auto all = speech_.said();
                                 for (size_t i = mark_; i < all.size(); ++i)
                                     if (all[i] != "interrupt") said.push_back(all[i]);
                                 EXPECT_EQ(said, c.said.empty() ? std::vector<std::string>{}
                                                                : std::vector<std::string>{c.said})
                                     << c.what;
                                 EXPECT_EQ(played, c.cues) << c.what;
                             }});
        }
        steps.push_back({[] { return true; }, press(WXK_ESCAPE)});
        Script script(std::move(steps));
        ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                            << speech_.transcript();
    }
};

// Home speaks the character the line starts with or plays the line-break tone for an empty
// line; End speaks the line's last character, and clicks at the end of the text; with Ctrl
// both read the line.
TEST_F(ViewerKeysTest, HomeAndEndSayWhereTheCaretLanded) {
    const std::vector<std::string> line_break{"SOUND 123"}, edge{"CLICK 2", "CLICK 2"};
    // a0 b1 \n2 \n3 c4 d5 \n6, the end at 7
    run_cases("ab\n\ncd\n", {
        {"Home at a line's start", 4, 4, WXK_HOME, false, false, "c", {}},
        {"Home on an empty line", 3, 3, WXK_HOME, false, false, "", line_break},
        {"Home on the empty last line", 7, 7, WXK_HOME, false, false, "", line_break},
        {"End of the first line", 2, 2, WXK_END, false, false, "b", {}},
        {"End of the last line with text", 6, 6, WXK_END, false, false, "d", {}},
        {"End on an empty line", 3, 3, WXK_END, false, false, "", line_break},
        {"End on the empty last line", 7, 7, WXK_END, false, false, "", edge},
        {"Ctrl+Home", 0, 0, WXK_HOME, true, false, "ab", {}},
        {"Ctrl+End", 4, 4, WXK_END, true, false, "cd", {}},
    });
}

// Shift with a caret key says what joined the selection or left it, at either end; a caret
// key without Shift ends the selection with its tone.
TEST_F(ViewerKeysTest, TheSelectionSaysWhatGrewOrShrankAtEachEnd) {
    run_cases("abcdefghij", {
        {"first selection", 2, 4, WXK_RIGHT, false, true, "cd selected.", {}},
        {"the end grows", 2, 7, WXK_RIGHT, false, true, "efg selected.", {}},
        {"the start grows", 0, 7, WXK_LEFT, false, true, "ab selected.", {}},
        {"the start shrinks", 3, 7, WXK_RIGHT, false, true, "abc not selected.", {}},
        {"the end shrinks", 3, 5, WXK_LEFT, false, true, "fg not selected.", {}},
        {"all of it goes", 5, 5, WXK_LEFT, false, true, "de unselected.", {}},
        {"selected again", 5, 8, WXK_RIGHT, false, true, "fgh selected.", {}},
        {"a key without Shift", 5, 8, WXK_HOME, true, false, "abcdefghij", {"SOUND 200"}},
        {"a new selection after it", 2, 4, WXK_RIGHT, false, true, "cd selected.", {}},
    });
}

// Ctrl+Left and Ctrl+Right read the word at the caret: blanks, tabs and line ends part words,
// other characters belong to them.
TEST_F(ViewerKeysTest, WordsArePartedByBlanksTabsAndLineEnds) {
    // a0 b1 \t2 c3 d4 5 e6 ,7 f8 \n9 g10 h11 .12 i13
    run_cases("ab\tcd e,f\ngh.i", {
        {"before a tab", 1, 1, WXK_RIGHT, true, false, "ab", {}},
        {"after a tab, before a blank", 3, 3, WXK_RIGHT, true, false, "cd", {}},
        {"after a blank, before a line end", 7, 7, WXK_LEFT, true, false, "e,f", {}},
        {"after a line end", 11, 11, WXK_RIGHT, true, false, "gh.i", {}},
        {"on a blank", 5, 5, WXK_LEFT, true, false, "cd", {}},
    });
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
