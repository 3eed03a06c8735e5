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

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
