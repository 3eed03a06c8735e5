// Program files with the real main window under Xvfb: LOAD "name" and its lookup, the two
// loaders and their reports, the spoken program chooser of Ctrl+O, saving with Ctrl+S, the
// question before a modified program is closed or replaced, and the refusals during a run.
// What is heard is read from the transcript voice; keys are typed with wxUIActionSimulator.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/my_frame.h"
#include "app/termination_watch.h"
#include "basic/memory_map.h"
#include "common/collation.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "dialogs/yes_no_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;
namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr char kQuestion[] =
    "Program has been modified. Do you want to save it before exiting? "
    "Press Enter for Yes, N for No, or Escape to Cancel.";
constexpr char kOpenQuestion[] =
    "Program has been modified. Do you want to save it before opening another program? "
    "Press Enter for Yes, N for No, or Escape to Cancel.";
constexpr char kSavePrompt[] = "Save program. Enter filename and press Enter.";

// "10 PRINT X" typed in the editor, as the machine writes it: the header with the end of the
// program, one record (link, line number, PRINT's token, the rest as typed, its end), the
// end mark, padded with 0x1A to the 128-byte block.
std::string print_x_file() {
    std::string bytes("\xC2\x0A\x00"
                      "\x09\x01\x0A\x00\x96 X\x00"
                      "\x00\x00",
                      13);
    bytes.resize(128, '\x1A');
    return bytes;
}

class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_language("en");
        init_czech_locale_for_sort();
        services_ = std::make_shared<AppServices>();
        frame_ = new MyFrame(services_, get_app_name(), false);
        watch_prompts(frame_);
        // Error boxes are closed as soon as they are up; their messages are kept.
        box_closer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxGenericMessageDialog*>(w);
                if (box && box->IsModal()) {
                    boxes_.push_back(utf8(box->GetMessage()));
                    box->EndModal(wxID_OK);
                    break;
                }
            }
        });
        box_closer_.Start(20);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
        click_into_field();
        ASSERT_TRUE(pump_until([&] { return count(get_app_name() + "\nReady") == 1; }));
        ASSERT_TRUE(wait_prompts(frame_));
    }
    void TearDown() override {
        box_closer_.Stop();
        close_main_window(frame_);
    }
    void click_into_field() {
        gui_test::click_into_field(frame_);
        pump_until([&] { return parts(frame_).input_field->HasFocus(); });
    }
    // Puts the pointer over a top-level window, where the keyboard then goes.
    void point_at(wxWindow* window) { gui_test::point_at(window, wxPoint(20, 20)); }
    int count(const std::string& text) const { return sandbox_.count(text); }
    bool wait_count(const std::string& text, int n) const {
        return sandbox_.wait_count(text, n);
    }
    std::string transcript() const { return sandbox_.transcript(); }
    std::string output() { return utf8(parts(frame_).output_text->GetValue()); }
    std::string editor() { return utf8(parts(frame_).editor->GetValue()); }
    fs::path program(const std::string& name) const { return fs::path(sandbox_.programs_dir()) / name; }
    void put(const std::string& name, const std::string& bytes) {
        std::ofstream(program(name), std::ios::binary) << bytes;
    }
    void line(const std::string& text) {
        if (!parts(frame_).input_field->HasFocus()) click_into_field();
        type_text(text);
        pump_until([&] { return utf8(parts(frame_).input_field->GetValue()) == text; });
        wxUIActionSimulator().Char(WXK_RETURN);
    }
    // Loads a file by LOAD "name" and waits for the load's own "Ready".
    void load(const std::string& name, const std::string& report) {
        const int ready = count("Ready");
        line("LOAD \"" + name + "\"");
        ASSERT_TRUE(wait_count(report, 1)) << transcript();
        ASSERT_TRUE(wait_count("Ready", ready + 1)) << transcript();
        ASSERT_TRUE(wait_count("Interactive mode", 1)) << transcript();
    }
    template <typename T>
    T* find_top_level() {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<T*>(window); found && found->IsShown()) return found;
        return nullptr;
    }

    // A step that answers the save question's box with `key` once it has been heard `n` times.
    Script::Step answer_question(const char* question, int n, int key) {
        return {[this, question, n] {
                    return open_box<SaveQuestionDialog>() && count(question) >= n;
                },
                [this, key] {
                    point_at(open_box<SaveQuestionDialog>());
                    wxUIActionSimulator().Char(key);
                }};
    }
    // A step that types `name` into the save dialog once its prompt has been heard `n` times,
    // then Enter; an empty name presses Escape instead.
    Script::Step answer_name(const std::string& name, int n) {
        return {[this, n] { return open_box<SaveProgramDialog>() && count(kSavePrompt) >= n; },
                [this, name] {
                    auto* dialog = open_box<SaveProgramDialog>();
                    point_at(dialog->entry());
                    if (name.empty()) {
                        wxUIActionSimulator().Char(WXK_ESCAPE);
                        return;
                    }
                    wxUIActionSimulator().Text(name.c_str());
                    pump_until([&] { return utf8(dialog->entry()->GetValue()) == name; });
                    wxUIActionSimulator().Char(WXK_RETURN);
                }};
    }
    // The editor's text, as typed: modified, without a file.
    void type_program(const std::string& text) {
        parts(frame_).editor->SetValue(wxString::FromUTF8(text));
        ASSERT_TRUE(parts(frame_)._editor_dirty);
    }
    std::vector<std::string> program_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(sandbox_.programs_dir()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Sandbox sandbox_;
    // Kept here too: the shutdown steps are read after the toolkit has deleted the window.
    std::shared_ptr<AppServices> services_;
    MyFrame* frame_ = nullptr;
    wxTimer box_closer_;
    std::vector<std::string> boxes_;
};

TEST_F(ProgramFilesTest, LoadByNamePrefersTheTokenisedFileAndSaysReadyOnceAfterItsReport) {
    fs::copy_file(fs::path(VORNIX_TEST_DATA_DIR) / "bas/program.bas", program("game.bas"));
    put("game.txt", "10 PRINT \"from the listing\"\r\n");
    load("game", "File 'game.bas' loaded successfully.");
    EXPECT_TRUE(editor().starts_with("10 REM Převod teplot\n")) << editor();
    EXPECT_EQ(count("Ready"), 1) << transcript();
    const std::string shown = output();
    EXPECT_NE(shown.find("File 'game.bas' loaded successfully.\nReady\n"), std::string::npos) << shown;
    EXPECT_FALSE(parts(frame_)._editor_dirty);
    EXPECT_EQ(frame_->program_files().current_file(), program("game.bas").string());

    // Saved again at once, the file is the same byte for byte.
    const std::string before = read_bytes(program("game.bas"));
    fs::remove(program("game.bas"));
    frame_->program_files().save();
    ASSERT_TRUE(wait_count("Program saved to 'game.bas'.", 1)) << transcript();
    EXPECT_EQ(read_bytes(program("game.bas")), before);
}

TEST_F(ProgramFilesTest, NameThatMatchesNoFileIsReportedThenReadyOnce) {
    line("LOAD \"game\"");
    ASSERT_TRUE(wait_count("ERROR: File 'game' not found.", 1)) << transcript();
    ASSERT_TRUE(wait_count("Interactive mode", 1)) << transcript();
    served_then_quiet(frame_, 500ms);
    EXPECT_EQ(count("Ready"), 1) << transcript();
    EXPECT_NE(output().find("ERROR: File 'game' not found.\nReady\n"), std::string::npos) << output();
    EXPECT_EQ(frame_->program_files().current_file(), std::nullopt);
}

TEST_F(ProgramFilesTest, ListingRoundTripKeepsItsBytesAndAMarkStaysUninstalled) {
    const std::string bytes = "\xEF\xBB\xBF" "10 PRINT 1\r\nhello\r\n20 PRINT 2";
    put("list.txt", bytes);
    load("list.txt", "Text file 'list.txt' loaded into the editor.");
    EXPECT_EQ(editor(), "\xEF\xBB\xBF" "10 PRINT 1\nhello\n20 PRINT 2");
    {
        const auto lines = frame_->services().interpreter().program();
        // The first line starts with the mark, not with its number.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].line_number, 20);
    }
    fs::remove(program("list.txt"));
    frame_->program_files().save();
    ASSERT_TRUE(wait_count("Program saved to 'list.txt'.", 1)) << transcript();
    EXPECT_EQ(read_bytes(program("list.txt")), bytes);
}

TEST_F(ProgramFilesTest, FileProblemsAreListedAndAFailedReadChangesNothing) {
    put("bad.bas", "ABCD");
    load("bad.bas", "File 'bad.bas' loaded with 1 error(s):");
    ASSERT_TRUE(wait_count(" - Error: This is not a valid Vornix BASIC file. Header ID byte is 0x41, "
                           "expected 0xC2.",
                           1))
        << transcript();
    EXPECT_EQ(editor(), "");
    EXPECT_EQ(frame_->program_files().current_file(), program("bad.bas").string());

    // A listing that is not UTF-8: the error box, and the current program stays.
    put("latin.txt", "10 PRINT \"\xE8\"\r\n");
    line("LOAD \"latin.txt\"");
    ASSERT_TRUE(wait_count("Error. ERROR loading text file: The byte 0xE8 at position 10 is not "
                           "valid UTF-8. Press Enter.",
                           1))
        << transcript();
    EXPECT_EQ(frame_->program_files().current_file(), program("bad.bas").string());
    ASSERT_TRUE(pump_until([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_[0], "ERROR loading text file: The byte 0xE8 at position 10 is not valid UTF-8.");
}

TEST_F(ProgramFilesTest, ChooserSpeaksItsTitleThenTheFilesInCzechOrder) {
    for (const char* name : {"b.bas", "A.TXT", "cteni.txt", "Čtení.bas", "notes.doc"}) put(name, "x");
    ProgramOpenDialog* chooser = nullptr;
    std::vector<std::string> names;
    // The chooser runs modally: its keys are typed from a timer inside its loop.
    wxTimer driver;
    int step = 0;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        chooser = find_top_level<ProgramOpenDialog>();
        if (!chooser) return;
        if (step == 0 && count("A.TXT") == 1) {
            names = chooser->names();
            point_at(chooser);
            wxUIActionSimulator().Char(WXK_DOWN);
            step = 1;
        } else if (step == 1 && count("b.bas") == 1) {
            wxUIActionSimulator().Char(WXK_DOWN);
            step = 2;
        } else if (step == 2 && count("cteni.txt") == 1) {
            wxUIActionSimulator().Char(WXK_ESCAPE);
            step = 3;
        }
    });
    driver.Start(30);
    wxUIActionSimulator().Char('O', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return step == 3 && !find_top_level<ProgramOpenDialog>(); }))
        << transcript();
    driver.Stop();
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "b.bas", "cteni.txt", "Čtení.bas"}));
    const int title = sandbox_.find("List of saved programs");
    EXPECT_GE(title, 0);
    EXPECT_LT(title, sandbox_.find("A.TXT"));
    EXPECT_LT(sandbox_.find("A.TXT"), sandbox_.find("b.bas"));
    EXPECT_LT(sandbox_.find("b.bas"), sandbox_.find("cteni.txt"));
    // Escape: back to interactive mode.
    ASSERT_TRUE(wait_count("Interactive mode", 1)) << transcript();
}

TEST_F(ProgramFilesTest, CloseAsksAboutAModifiedProgramEscapeKeepsTheWindowAndYesSaves) {
    put("game.txt", "10 PRINT 1\r\n");
    load("game.txt", "Text file 'game.txt' loaded into the editor.");
    parts(frame_).editor->AppendText("20 PRINT 2");
    ASSERT_TRUE(parts(frame_)._editor_dirty);

    // The question's box runs modally: it is answered from a timer inside its loop.
    std::vector<int> answers{WXK_ESCAPE, WXK_RETURN};
    std::vector<std::string> captions;
    bool second_close_asked_again = false;
    wxTimer driver;
    driver.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        auto* box = find_top_level<SaveQuestionDialog>();
        if (!box || !box->IsModal() || answers.empty() ||
            count(kQuestion) < 3 - static_cast<int>(answers.size()))
            return;
        captions.push_back(utf8(box->GetTitle()));
        if (answers.size() == 2) {
            // A second close while the question is open does not skip it.
            frame_->Close();
            second_close_asked_again = find_top_level<SaveQuestionDialog>() != box;
        }
        point_at(box);
        wxUIActionSimulator().Char(answers.front());
        answers.erase(answers.begin());
    });
    driver.Start(30);

    const int modes = count("Interactive mode");
    frame_->Close();
    // Escape: the window stays, in interactive mode, the program still modified.
    ASSERT_TRUE(wait_count("Interactive mode", modes + 1)) << transcript();
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_FALSE(second_close_asked_again);
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_TRUE(parts(frame_)._editor_dirty);
    EXPECT_EQ(count(kQuestion), 1);

    // Yes: saved before the window goes.
    frame_->Close();
    ASSERT_TRUE(pump_until([&] { return services_->shutdown_steps().size() > 0; })) << transcript();
    driver.Stop();
    EXPECT_EQ(captions, (std::vector<std::string>{"Save changes", "Save changes"}));
    EXPECT_EQ(read_bytes(program("game.txt")), "10 PRINT 1\r\n20 PRINT 2");
    frame_ = nullptr;
}

// Keys typed while the close question is spoken, before its box appears, reach nothing:
// the line is not run, its characters are not echoed (not then, not after Escape), and the
// field is as it was.
TEST_F(ProgramFilesTest, KeysTypedBeforeTheCloseQuestionsBoxAreNotCarriedOut) {
    type_program("10 PRINT 1");
    click_into_field();
    const size_t mark = sandbox_.heard().size();
    const int modes = count("Interactive mode");
    frame_->Close();
    // The answer is ready before the window's events are pumped, and acts once the box has
    // been looked for: a box up early fails the test there instead of waiting for ever.
    bool looked = false;
    Script::Step escape = answer_question(kQuestion, 1, WXK_ESCAPE);
    escape.ready = [&looked, ready = escape.ready] { return looked && ready(); };
    Script answer({escape});
    // Keys that reach nothing make no event to wait on: a quiet while lets them arrive.
    wxUIActionSimulator sim;
    sim.Text("PRINT 7");
    sim.Char(WXK_RETURN);
    pump_for(300ms);
    // Typed before the box: the question takes about 2 s to be said.
    EXPECT_EQ(open_box<SaveQuestionDialog>(), nullptr) << transcript();
    looked = true;
    ASSERT_TRUE(wait_count("Interactive mode", modes + 1)) << transcript();
    EXPECT_TRUE(answer.done());
    served_then_quiet(frame_, 500ms);
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_TRUE(frame_->IsEnabled());
    EXPECT_EQ(utf8(parts(frame_).input_field->GetValue()), "") << transcript();
    const std::vector<Heard> heard = sandbox_.heard();
    std::vector<std::string> after;
    for (size_t i = mark; i < heard.size(); ++i) after.push_back(heard[i].spoken);
    EXPECT_EQ(after, (std::vector<std::string>{kQuestion, "Ready", "Interactive mode"}))
        << transcript();
    // The window takes keys again.
    line("PRINT 8");
    EXPECT_TRUE(wait_count("8", 1)) << transcript();
}

TEST_F(ProgramFilesTest, BlankEditorIsNotAskedAbout) {
    parts(frame_).editor->SetValue("  \n\t\n");
    EXPECT_FALSE(parts(frame_)._editor_dirty);
    frame_->Close();
    ASSERT_TRUE(pump_until([&] { return services_->shutdown_steps().size() > 0; }));
    EXPECT_EQ(count(kQuestion), 0);
    frame_ = nullptr;
}

TEST_F(ProgramFilesTest, SaveAsWritesTheTypedNameInItsFormatAndSaysWhereThenTheMode) {
    struct Case {
        std::string typed, file, editor, bytes;
    };
    const std::vector<Case> cases = {
        // No extension: ".bas" is added and the machine's tokenised file written.
        {"game", "game.bas", "10 PRINT X", print_x_file()},
        // ".TXT" in capitals is a listing: the editor's text, line breaks as CR LF, no mark.
        {"LIST.TXT", "LIST.TXT", "10 PRINT X\nhello\n", "10 PRINT X\r\nhello\r\n"},
        // Any other extension is tokenised too.
        {"memo.dat", "memo.dat", "10 PRINT X", print_x_file()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type_program(c.editor);
        const int prompts = count(kSavePrompt);
        const int modes = count("Interactive mode");
        Script script({answer_name(c.typed, prompts + 1)});
        click_into_field();
        wxUIActionSimulator().Char('S', wxMOD_CONTROL | wxMOD_SHIFT);
        const std::string confirmation = "Program saved to '" + c.file + "'.";
        ASSERT_TRUE(wait_count(confirmation, 1)) << transcript();
        ASSERT_TRUE(wait_count("Interactive mode", modes + 1)) << transcript();
        EXPECT_LT(sandbox_.find(confirmation), sandbox_.find("Interactive mode", sandbox_.find(confirmation)))
            << transcript();
        EXPECT_EQ(read_bytes(program(c.file)), c.bytes);
        EXPECT_EQ(frame_->program_files().current_file(), program(c.file).string());
        EXPECT_FALSE(parts(frame_)._editor_dirty);
        // Nothing of the save is shown in the output area.
        EXPECT_EQ(output().find(confirmation), std::string::npos);
    }
    EXPECT_EQ(program_files(), (std::vector<std::string>{"LIST.TXT", "game.bas", "memo.dat"}));
}

TEST_F(ProgramFilesTest, SaveAsOverAnExistingFileAsksFirstAndNoKeepsIt) {
    put("game.bas", "the old file");
    type_program("10 PRINT X");
    const std::string question = overwrite_question_spoken_text(program("game.bas").string());
    Script script({
        answer_name("game", 1),
        // Enter answers No: the file stays, the name can be typed again.
        {[&] { return open_box<YesNoDialog>() && count(question) >= 1; },
         [&] {
             point_at(open_box<YesNoDialog>());
             wxUIActionSimulator().Char(WXK_RETURN);
         }},
        {[&] { return !open_box<YesNoDialog>() && count("Cancelled") >= 1; },
         [&] {
             EXPECT_EQ(read_bytes(program("game.bas")), "the old file");
             auto* dialog = open_box<SaveProgramDialog>();
             ASSERT_NE(dialog, nullptr);
             point_at(dialog->entry());
             wxUIActionSimulator().Char(WXK_RETURN);
         }},
        // Y answers Yes: the file is replaced.
        {[&] { return open_box<YesNoDialog>() && count(question) >= 2; },
         [&] {
             point_at(open_box<YesNoDialog>());
             wxUIActionSimulator().Char('y');
         }},
    });
    frame_->program_files().save_as();
    ASSERT_TRUE(wait_count("Program saved to 'game.bas'.", 1)) << transcript();
    EXPECT_EQ(read_bytes(program("game.bas")), print_x_file());
    EXPECT_EQ(program_files(), (std::vector<std::string>{"game.bas"}));
}

TEST_F(ProgramFilesTest, SaveWithoutANameAsksForOneAndCancelSavesNothing) {
    type_program("10 PRINT X");
    Script script({answer_name("", 1)});
    click_into_field();
    wxUIActionSimulator().Char('S', wxMOD_CONTROL);
    ASSERT_TRUE(wait_count("Cancelled", 1)) << transcript();
    ASSERT_TRUE(wait_count("Interactive mode", 1)) << transcript();
    EXPECT_LT(sandbox_.find(kSavePrompt), sandbox_.find("Cancelled"));
    EXPECT_LT(sandbox_.find("Cancelled"), sandbox_.find("Interactive mode", sandbox_.find("Cancelled")));
    EXPECT_TRUE(program_files().empty());
    EXPECT_EQ(frame_->program_files().current_file(), std::nullopt);
    EXPECT_TRUE(parts(frame_)._editor_dirty);
}

TEST_F(ProgramFilesTest, FailedSaveIsReportedNeverAnnouncedAndKeepsTheProgramModified) {
    // A file stands where the name's folder would have to be made.
    put("sub", "not a folder");
    type_program("10 PRINT X");
    Script script({answer_name("sub/game", 1)});
    frame_->program_files().save_as();
    ASSERT_TRUE(pump_until([&] { return !boxes_.empty(); })) << transcript();
    EXPECT_TRUE(boxes_[0].starts_with("ERROR saving file: ")) << boxes_[0];
    EXPECT_TRUE(wait_count("Error. " + boxes_[0] + ". Press Enter.", 1)) << transcript();
    served_then_quiet(frame_, 300ms);
    for (const Heard& h : sandbox_.heard()) EXPECT_FALSE(h.spoken.starts_with("Program saved")) << h.spoken;
    EXPECT_TRUE(parts(frame_)._editor_dirty);
    // The name did not become current: Ctrl+S asks for one again.
    EXPECT_EQ(frame_->program_files().current_file(), std::nullopt);
    EXPECT_EQ(read_bytes(program("sub")), "not a folder");

    // Only unnumbered lines: the notice, no file, then one "Ready"; the name stays.
    type_program("hello");
    frame_->program_files().set_current_file(program("hello.bas").string());
    const int ready = count("Ready");
    frame_->program_files().save();
    ASSERT_TRUE(wait_count("Nothing to save to .bas: No numbered lines found in the editor.", 1))
        << transcript();
    ASSERT_TRUE(wait_count("Ready", ready + 1)) << transcript();
    EXPECT_EQ(program_files(), (std::vector<std::string>{"sub"}));
    EXPECT_TRUE(parts(frame_)._editor_dirty);
    EXPECT_EQ(frame_->program_files().current_file(), program("hello.bas").string());
}

TEST_F(ProgramFilesTest, CloseWithAnUnnamedProgramAsksItsNameAndClosesOnlyOnceSaved) {
    type_program("10 PRINT X");
    put("sub", "not a folder");
    Script script({
        // Yes, then Escape in the name dialog: the window stays, the program modified.
        answer_question(kQuestion, 1, WXK_RETURN),
        answer_name("", 1),
        // Yes, then a name that cannot be saved: reported, the window stays.
        {[&] { return count("Cancelled") >= 1 && count("Interactive mode") >= 1; },
         [&] { frame_->Close(); }},
        answer_question(kQuestion, 2, WXK_RETURN),
        answer_name("sub/game", 2),
        // Yes, then a good name: saved, then closed.
        {[&] { return !boxes_.empty(); }, [&] { frame_->Close(); }},
        answer_question(kQuestion, 3, WXK_RETURN),
        answer_name("kept", 3),
    });
    frame_->Close();
    ASSERT_TRUE(pump_until([&] { return script.next() >= 6; })) << transcript();
    EXPECT_TRUE(frame_->IsShown());
    EXPECT_TRUE(parts(frame_)._editor_dirty);
    EXPECT_TRUE(services_->shutdown_steps().empty());
    EXPECT_EQ(count("Cancelled"), 1) << transcript();
    EXPECT_TRUE(boxes_[0].starts_with("ERROR saving file: ")) << boxes_[0];
    ASSERT_TRUE(pump_until([&] { return services_->shutdown_steps().size() > 0; })) << transcript();
    EXPECT_EQ(read_bytes(program("kept.bas")), print_x_file());
    frame_ = nullptr;
}

TEST_F(ProgramFilesTest, OpeningOverAnUnnamedProgramSavesItFirstOrKeepsIt) {
    put("other.txt", "10 PRINT 2\r\n");
    type_program("10 PRINT X");
    Script script({
        // Yes, then Escape in the name dialog: nothing is replaced.
        answer_question(kOpenQuestion, 1, WXK_RETURN),
        answer_name("", 1),
        {[&] { return count("Cancelled") >= 1 && count("Interactive mode") >= 1; },
         [&] { frame_->program_files().open_file(program("other.txt").string()); }},
        // Yes, then a name: saved, heard, and only then the other program comes.
        answer_question(kOpenQuestion, 2, WXK_RETURN),
        answer_name("first", 2),
    });
    frame_->program_files().open_file(program("other.txt").string());
    ASSERT_TRUE(wait_count("Cancelled", 1)) << transcript();
    served_then_quiet(frame_, 300ms);
    EXPECT_EQ(editor(), "10 PRINT X");
    EXPECT_TRUE(parts(frame_)._editor_dirty);
    ASSERT_TRUE(wait_count("Text file 'other.txt' loaded into the editor.", 1)) << transcript();
    EXPECT_EQ(read_bytes(program("first.bas")), print_x_file());
    EXPECT_LT(sandbox_.find("Program saved to 'first.bas'."),
              sandbox_.find("Text file 'other.txt' loaded into the editor."))
        << transcript();
    EXPECT_EQ(editor(), "10 PRINT 2\n");
    EXPECT_EQ(frame_->program_files().current_file(), program("other.txt").string());
}

// SIGTERM (a logout): the close sequence runs without questions, the open question's box
// is cancelled, the modified program is not saved and the emulated memory is.
TEST_F(ProgramFilesTest, TerminationClosesWithoutQuestionsAndSavesTheMemory) {
    TerminationWatch watch([this] { frame_->close_without_questions(); });
    type_program("10 PRINT X");
    frame_->services().memory_map().poke(7, 7);
    Script script({{[&] { return open_box<SaveQuestionDialog>() && count(kQuestion) >= 1; },
                    [&] { std::raise(SIGTERM); }}});
    frame_->Close();
    ASSERT_TRUE(pump_until([&] { return services_->shutdown_steps().size() > 0; })) << transcript();
    frame_ = nullptr;
    EXPECT_TRUE(program_files().empty());
    MemoryMap saved((fs::path(sandbox_.config_dir()) / "ram.dat").string());
    EXPECT_EQ(saved.peek(7), 7);
}

TEST_F(ProgramFilesTest, TerminationDuringARunStopsItThenClosesWithoutAsking) {
    TerminationWatch watch([this] { frame_->close_without_questions(); });
    line("10 GOTO 10");
    ASSERT_TRUE(wait_count("Ready", 1));
    ASSERT_TRUE(pump_until([&] { return parts(frame_)._editor_dirty; }));
    line("RUN");
    ASSERT_TRUE(pump_until([&] { return frame_->run().program_running(); }));
    std::raise(SIGTERM);
    ASSERT_TRUE(pump_until([&] { return services_->shutdown_steps().size() > 0; })) << transcript();
    frame_ = nullptr;
    EXPECT_EQ(count(kQuestion), 0) << transcript();
    EXPECT_TRUE(program_files().empty());
}

TEST_F(ProgramFilesTest, OpeningAndSavingAreRefusedWhileAProgramRuns) {
    line("10 GOTO 10");
    ASSERT_TRUE(wait_count("Ready", 1));
    line("RUN");
    ASSERT_TRUE(pump_until([&] { return frame_->run().program_running() && parts(frame_).key_sink->HasFocus(); }));
    // The menu's items reach their commands during a run (the keys go to the program).
    frame_->commands().run(CommandId::open_program);
    ASSERT_TRUE(wait_count("Cannot open a program while a program is running.", 1)) << transcript();
    frame_->commands().run(CommandId::save_program);
    ASSERT_TRUE(wait_count("Cannot save while a program is running.", 1)) << transcript();
    frame_->commands().run(CommandId::save_program_as);
    ASSERT_TRUE(wait_count("Cannot save while a program is running.", 2)) << transcript();
    EXPECT_EQ(find_top_level<SaveProgramDialog>(), nullptr);
    EXPECT_TRUE(frame_->run().program_running());
    EXPECT_EQ(find_top_level<ProgramOpenDialog>(), nullptr);
    wxUIActionSimulator().Char(WXK_F1, wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return !frame_->run().program_running(); }));
}

// However the chooser was reached, leaving it says "Ready" once; a chooser opened from the
// application menu of another chooser says nothing of interactive mode over the second one.
TEST_F(ProgramFilesTest, CancellingTheChooserSaysReadyOnceHoweverItWasOpened) {
    put("game.bas", "x");
    constexpr char kTitle[] = "List of saved programs";
    // Once the menu has been heard: its File menu, then its item Open program.
    auto choose_open_in_menu = [this] {
        const int menus = count("Main menu. File, Submenu");
        const int items = count("Open program, Ctrl+O");
        return std::vector<Script::Step>{
            {[this, menus] {
                 return open_box<ApplicationMenuDialog>() && count("Main menu. File, Submenu") > menus;
             },
             [this] {
                 point_at(open_box<ApplicationMenuDialog>());
                 wxUIActionSimulator().Char(WXK_RETURN);
             }},
            {[this, items] { return count("Open program, Ctrl+O") > items; },
             [] { wxUIActionSimulator().Char(WXK_RETURN); }},
        };
    };
    // Once the chooser has said its first file (the `n`th time it is heard).
    auto in_chooser = [this](int n, int key, int modifiers = wxMOD_NONE) {
        return Script::Step{[this, n] { return open_box<ProgramOpenDialog>() && count("game.bas") >= n; },
                            [this, key, modifiers] {
                                point_at(open_box<ProgramOpenDialog>());
                                wxUIActionSimulator().Char(key, modifiers);
                            }};
    };
    struct Case {
        const char* what;
        bool through_main_menu;     // Ctrl+M first, then Open program in the menu
        bool through_chooser_menu;  // in the chooser, Ctrl+M and Open program again
    };
    const Case cases[] = {
        {"the key", false, false},
        {"the application menu", true, false},
        {"the application menu of the chooser", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int ready = count("Ready");
        const int names = count("game.bas");
        const int titles = count(kTitle);
        std::vector<Script::Step> steps;
        if (c.through_main_menu) steps = choose_open_in_menu();
        if (c.through_chooser_menu) {
            steps.push_back(in_chooser(names + 1, 'M', wxMOD_CONTROL));
            for (Script::Step& step : choose_open_in_menu()) steps.push_back(std::move(step));
        }
        steps.push_back(in_chooser(names + (c.through_chooser_menu ? 2 : 1), WXK_ESCAPE));
        Script script(std::move(steps));
        click_into_field();
        wxUIActionSimulator().Char(c.through_main_menu ? 'M' : 'O', wxMOD_CONTROL);
        ASSERT_TRUE(pump_until([&] { return script.done() && !open_box<ProgramOpenDialog>(); }))
            << "step " << script.next() << transcript();
        const auto all = sandbox_.heard();
        const int last_title = [&] {
            int at = -1;
            for (int i = 0; i < static_cast<int>(all.size()); ++i)
                if (all[i].spoken == kTitle) at = i;
            return at;
        }();
        ASSERT_EQ(count(kTitle), titles + (c.through_chooser_menu ? 2 : 1)) << transcript();
        ASSERT_TRUE(pump_until([&] { return sandbox_.find("Interactive mode", last_title) > 0; }))
            << transcript();
        // Heard once the last chooser has said its file and gone, not while it was up.
        EXPECT_GT(sandbox_.find("Ready", last_title), sandbox_.find("game.bas", last_title))
            << transcript();
        served_then_quiet(frame_, 1000ms);
        EXPECT_EQ(count("Ready"), ready + 1) << transcript();
    }
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
