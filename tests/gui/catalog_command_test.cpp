// The program catalogue with the real main window under Xvfb against a local HTTPS server:
// Ctrl+K lists and speaks the catalogue, failures are spoken, new programs are announced,
// and a chosen program is downloaded, opened (after the save question when the editor's
// program is modified) and, when the settings say so, run, kept inside the programs folder.
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>

#include "app/my_frame.h"
#include "common/collation.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/text_viewer_dialog.h"
#include "gui_test_support.h"
#include "tests/support/https_test_server.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

const std::string kCatalogPath = "vornix/interpreter/catalog.json";
const std::string kPrograms = "vornix/interpreter/programs/";

// Czech order: "Ch" follows "H", and "Š" follows "S".
const char* const kCatalog = R"([
  {"name": "Šibenice", "author": "Eva", "year": 1993, "url": "sibenice.txt"},
  {"name": "Chata", "author": "Jan", "year": "1991", "url": "chata.bas"},
  {"name": "Hangman", "author": "", "year": 0, "url": "hangman.txt", "instructions": "hangman.txt"}
])";

class CatalogCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("LC_ALL", "cs_CZ.UTF-8", 1);
        init_czech_locale_for_sort();
    }
    // Starts the main window from a settings file of the test's own, against the server.
    void open(nlohmann::json extra = nlohmann::json::object(), bool trusted = true) {
        server_.use_in_this_process(trusted);
        sandbox_.write_settings(extra);
        set_language("en");
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
    }
    void TearDown() override {
        if (frame_) frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
        unsetenv("LC_ALL");
        init_czech_locale_for_sort();
    }
    ProgramDatabaseDialog* catalogue() const {
        return dynamic_cast<ProgramDatabaseDialog*>(frame_->_startup_modal_dlg);
    }
    // Opens the catalogue as Ctrl+K does, from a posted call (it runs modally).
    void open_catalogue() {
        ASSERT_TRUE(pump_until([&] { return transcript().find("Ready]") != std::string::npos; }))
            << transcript();
        mark_ = sandbox_.heard().size();
        post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); });
    }
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return sandbox_.find(text, mark_) >= 0; };
    }
    // An utterance that begins with `prefix`, heard after the mark.
    std::function<bool()> heard_start(const std::string& prefix) {
        return [this, prefix] { return sandbox_.find_start(prefix, mark_) >= 0; };
    }
    std::function<void()> press(int code, int modifiers = wxMOD_NONE) {
        return [this, code, modifiers] {
            mark_ = sandbox_.heard().size();
            wxUIActionSimulator sim;
            if (wxWindow* top = wxGetTopLevelParent(wxWindow::FindFocus()))
                sim.MouseMove(top->GetScreenRect().GetPosition() + wxPoint(80, 60));
            sim.Char(code, modifiers);
        };
    }
    std::string transcript() const { return sandbox_.transcript(); }
    std::string editor_text() const { return frame_->editor->GetValue().utf8_string(); }
    size_t requests_for(const std::string& path) const {
        size_t n = 0;
        for (const auto& request : server_.requests())
            if (request.path == path) ++n;
        return n;
    }

    Sandbox sandbox_;
    testing::HttpsTestServer server_;
    MyFrame* frame_ = nullptr;
    size_t mark_ = 0;
};

TEST_F(CatalogCommandTest, CtrlKListsInCzechOrderAndSpeaksTheTitleAndTheFirstRecord) {
    server_.put_file(kCatalogPath, kCatalog);
    open();
    open_catalogue();
    std::vector<std::string> names;
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), [&] {
             for (int i = 0; i < catalogue()->file_list()->GetItemCount(); ++i)
                 names.push_back(catalogue()->file_list()->GetItemText(i).utf8_string());
         }},
        {[] { return true; }, press(WXK_DOWN)},
        {heard("Chata, Jan, 1991"), press(WXK_ESCAPE)},
        {[&] { return catalogue() == nullptr; }, [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << transcript();
    EXPECT_EQ(names, (std::vector<std::string>{"Hangman", "Chata", "Šibenice"}));
    const int title = sandbox_.find("Program catalog");
    ASSERT_GE(title, 0) << transcript();
    EXPECT_GT(sandbox_.find("Hangman, , unknown. Press F2 for instructions"), title);
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    EXPECT_EQ(requests_for("/" + kCatalogPath), 1u);
}

TEST_F(CatalogCommandTest, EmptyMissingUntrustedOrOversizedCataloguesAreSpoken) {
    struct Case {
        const char* what;
        std::optional<std::string> body;  // none: not on the server (404)
        bool trusted;
        std::string first_heard;  // a prefix
        bool error_box;
    };
    const Case cases[] = {
        {"empty", "[]", true, "Catalog is empty", false},
        {"missing", std::nullopt, true, "Error. Error loading the catalog: HTTP error 404", true},
        {"untrusted certificate", "[]", false, "Error. Error loading the catalog: ", true},
        {"over the cap of a catalogue", std::string(8 * 1024 * 1024 + 1, ' '), true,
         "Error. Error loading the catalog: The answer of the server is too large.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(server_.root() / kCatalogPath);
        if (c.body) server_.put_file(kCatalogPath, *c.body);
        std::filesystem::remove(sandbox_.transcript_path());
        open(nlohmann::json::object(), c.trusted);
        open_catalogue();
        Script script({
            {heard_start(c.first_heard), [] {}},
            // A failure's box is answered first; the empty list is said after it.
            {[&] { return !c.error_box || open_box<wxGenericMessageDialog>() != nullptr; },
             [&] {
                 if (c.error_box) open_box<wxGenericMessageDialog>()->EndModal(wxID_OK);
             }},
            {heard("Catalog is empty"), [&] {
                 EXPECT_EQ(catalogue()->file_list()->GetItemCount(), 0);
                 EXPECT_EQ(sandbox_.find("Program catalog", mark_), -1) << transcript();
             }},
            {[] { return true; }, press(WXK_ESCAPE)},
            {[&] { return catalogue() == nullptr; }, [] {}},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VORNIX_TEST_DATA_DIR) + "/bas/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CatalogCommandTest, EnterDownloadsAndOpensTheProgramThenInteractiveModeIsHeard) {
    server_.put_file(kCatalogPath, kCatalog);
    server_.put_file(kPrograms + "chata.bas", fixture("program.bas"));
    open();
    frame_->editor->ChangeValue("10 REM before");
    frame_->current_program_filename = "/somewhere/old.bas";
    // Put there as a loaded program is (no change event): it counts as not modified, so it
    // is replaced without a question.
    open_catalogue();
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_DOWN)},
        {heard("Chata, Jan, 1991"), press(WXK_RETURN)},
        {heard("Program loaded from catalog successfully."), [] {}},
        {heard("Interactive mode"), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    // "Ready" once, after the sentence, then the mode.
    const int sentence = sandbox_.find("Program loaded from catalog successfully.", mark_);
    const int ready = sandbox_.find("Ready", sentence);
    EXPECT_GT(ready, sentence) << transcript();
    EXPECT_EQ(sandbox_.find("Ready", ready + 1), -1) << transcript();
    EXPECT_GT(sandbox_.find("Interactive mode", sentence), ready);
    EXPECT_EQ(requests_for("/" + kPrograms + "chata.bas"), 1u);
    EXPECT_EQ(editor_text().rfind("10 REM Převod teplot\n20 DATA", 0), 0u) << editor_text();
    EXPECT_EQ(frame_->services().interpreter().program_lines.size(), 5u);
    // The program has no file of its own: Save asks for a name.
    EXPECT_FALSE(frame_->current_program_filename);
    EXPECT_FALSE(frame_->_editor_dirty);
}

TEST_F(CatalogCommandTest, WithRunAfterOpenTheListingRunsOnceItsSentenceHasBeenHeard) {
    server_.put_file(kCatalogPath, kCatalog);
    server_.put_file(kPrograms + "hangman.txt", "10 PRINT \"HOTOVO\"\r\n20 END\r\n");
    open({{"run_after_open_from_catalog", true}, {"announce_running_on_start", false}});
    open_catalogue();
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_RETURN)},
        {heard("Text program loaded from catalog into the editor."), [] {}},
        {heard("HOTOVO"), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(editor_text(), "10 PRINT \"HOTOVO\"\n20 END\n");
    EXPECT_LT(sandbox_.find("Text program loaded from catalog into the editor."),
              sandbox_.find("HOTOVO"));
}

TEST_F(CatalogCommandTest, DownloadFailuresAreReportedAndLeaveTheEditorAlone) {
    struct Case {
        const char* what;
        const char* record_url;
        std::optional<std::string> served;  // at programs/x.bas; none: not there
        std::string heard_prefix;
        bool requested;
    };
    const Case cases[] = {
        {"missing", "x.bas", std::nullopt, "Error. ERROR downloading from catalog: HTTP error 404", true},
        {"over the cap of a program", "x.bas", std::string(1024 * 1024 + 1, 'x'),
         "Error. ERROR downloading from catalog: The answer of the server is too large.", true},
        {"climbing out of the folder", "../x.bas", "10 PRINT 1\n",
         "Error. ERROR downloading from catalog: the address ../x.bas is not a safe HTTPS address", false},
        {"plain http", "http://127.0.0.1:9/x.bas", "10 PRINT 1\n",
         "Error. ERROR downloading from catalog: the address http://127.0.0.1:9/x.bas is not a safe HTTPS address",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(server_.root() / kPrograms / "x.bas");
        if (c.served) server_.put_file(kPrograms + "x.bas", *c.served);
        server_.put_file(kCatalogPath, std::string(R"([{"name": "X", "url": ")") + c.record_url + "\"}]");
        const size_t before = requests_for("/" + kPrograms + "x.bas");
        std::filesystem::remove(sandbox_.transcript_path());
        open();
        frame_->editor->ChangeValue("10 REM kept");
        open_catalogue();
        Script script({
            {heard("X, , "), press(WXK_RETURN)},
            {heard_start(c.heard_prefix), [] {}},
            {[] { return open_box<wxGenericMessageDialog>() != nullptr; },
             [] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); }},
            {heard("Interactive mode"), [] {}},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        EXPECT_EQ(editor_text(), "10 REM kept");
        EXPECT_EQ(requests_for("/" + kPrograms + "x.bas") > before, c.requested);
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

TEST_F(CatalogCommandTest, NewProgramsAreAnnouncedByNameForThreeAndForSix) {
    struct Case {
        int count;
        std::string message;
    };
    const Case cases[] = {
        {3, "3 new programs were added to the catalog: A1, A2 and A3."},
        {6, "A total of 6 new programs were added to the catalog: A1, A2, A3, A4, A5 and A6."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        nlohmann::json catalog = nlohmann::json::array({{{"name", "Old"}, {"url", "old.bas"}}});
        for (int i = 1; i <= c.count; ++i)
            catalog.push_back({{"name", "A" + std::to_string(i)}, {"url", "a" + std::to_string(i) + ".bas"}});
        server_.put_file(kCatalogPath, catalog.dump());
        std::filesystem::remove(sandbox_.transcript_path());
        open({{"catalog_last_seen_ids", {"old.bas"}}});
        open_catalogue();
        std::string box_text;
        Script script({
            {[] { return open_box<wxGenericMessageDialog>() != nullptr; }, [&] {
                 box_text = open_box<wxGenericMessageDialog>()->GetMessage().utf8_string();
                 open_box<wxGenericMessageDialog>()->EndModal(wxID_OK);
             }},
            {heard("A1, , "), press(WXK_ESCAPE)},
            {heard("Interactive mode"), [] {}},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        EXPECT_EQ(box_text, c.message);
        const int notice = sandbox_.find(c.message + " Press Enter.");
        EXPECT_GE(notice, 0) << transcript();
        EXPECT_LT(notice, sandbox_.find("Program catalog"));
        // Remembered for the next start, sorted.
        std::ifstream in(std::filesystem::path(sandbox_.config_dir()) / "settings.json");
        const nlohmann::json saved = nlohmann::json::parse(in);
        EXPECT_EQ(saved["catalog_last_seen_ids"].size(), static_cast<size_t>(c.count + 1));
        EXPECT_EQ(saved["catalog_last_seen_ids"][0], "a1.bas");
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

TEST_F(CatalogCommandTest, StartupActionCatalogOpensTheCatalogueInsteadOfReady) {
    server_.put_file(kCatalogPath, kCatalog);
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_ESCAPE)},
        {[&] { return frame_ && catalogue() == nullptr; }, [] {}},
    });
    open({{"startupaction", "catalog"}});
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    // The conversational loop goes on after the catalogue, without the name and "Ready".
    pump_for(1500ms);
    EXPECT_EQ(transcript().find("Ready"), std::string::npos) << transcript();
    EXPECT_EQ(transcript().find(get_app_name()), std::string::npos) << transcript();
    // Interactive mode works: a typed command is answered, then "Ready".
    wxUIActionSimulator sim;
    sim.MouseMove(frame_->input_field->GetScreenRect().GetPosition() + wxPoint(10, 5));
    pump_for(100ms);
    sim.MouseClick();
    ASSERT_TRUE(pump_until([&] { return frame_->input_field->HasFocus(); }));
    sim.Text("PRINT 2+3");
    ASSERT_TRUE(pump_until([&] { return frame_->input_field->GetValue().utf8_string() == "PRINT 2+3"; }));
    mark_ = sandbox_.heard().size();
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(pump_until(heard("5"))) << transcript();
    EXPECT_TRUE(pump_until(heard("Ready"))) << transcript();
}

TEST_F(CatalogCommandTest, LoadErrorsAreSpokenOneAfterTheOtherAndListed) {
    // A listing served under a ".bas" address is not a tokenised file.
    server_.put_file(kCatalogPath, R"([{"name": "Spatna", "url": "spatna.bas"}])");
    server_.put_file(kPrograms + "spatna.bas", "10 PRINT 1\r\n");
    open();
    open_catalogue();
    const std::string error =
        "Error: This is not a valid Vornix BASIC file. Header ID byte is 0x31, expected 0xC2.";
    Script script({
        {heard("Spatna, , "), press(WXK_RETURN)},
        {heard("Program loaded from catalog with 1 error(s):"), [] {}},
        {heard(error), [] {}},
        {heard("Interactive mode"), [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_LT(sandbox_.find("Program loaded from catalog with 1 error(s):", mark_), sandbox_.find(error, mark_));
    EXPECT_LT(sandbox_.find(error, mark_), sandbox_.find("Interactive mode", mark_));
    // Listed too (the area wraps its lines at 80 columns).
    EXPECT_NE(frame_->output_text->GetValue().utf8_string().find(" - Error: This is not a valid"),
              std::string::npos)
        << frame_->output_text->GetValue().utf8_string();
    EXPECT_EQ(editor_text(), "");
}

TEST_F(CatalogCommandTest, AProgramThatRunsIsNotReplacedByTheDownload) {
    server_.put_file(kCatalogPath, kCatalog);
    server_.put_file(kPrograms + "chata.bas", fixture("program.bas"));
    open({{"announce_running_on_start", false}});
    ASSERT_TRUE(pump_until([&] { return transcript().find("Ready]") != std::string::npos; }));
    frame_->editor->ChangeValue("10 GOTO 10");
    frame_->run_program();
    ASSERT_TRUE(pump_until([&] { return frame_->run().program_running(); }));
    mark_ = sandbox_.heard().size();
    post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); });
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_DOWN)},
        {heard("Chata, Jan, 1991"), press(WXK_RETURN)},
        {heard_start("Error. A program is running"), [] {}},
        {[] { return open_box<wxGenericMessageDialog>() != nullptr; },
         [] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); }},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_TRUE(frame_->run().program_running());
    EXPECT_EQ(editor_text(), "10 GOTO 10");
    EXPECT_EQ(frame_->services().interpreter().program_lines.size(), 1u);
}

TEST_F(CatalogCommandTest, ClosingTheCatalogueWindowClosesTheApplication) {
    server_.put_file(kCatalogPath, kCatalog);
    open();
    open_catalogue();
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), [&] { catalogue()->Close(); }},
    });
    ASSERT_TRUE(pump_until([&] { return script.done() && wxTopLevelWindows.Find(frame_) == nullptr; }))
        << transcript();
    frame_ = nullptr;
}

TEST_F(CatalogCommandTest, F2ReadsTheInstructionsInTheViewerThenTheCatalogueIsHeardAgain) {
    server_.put_file(kCatalogPath, kCatalog);
    server_.put_file(kPrograms + "hangman.txt", "Hadej slovo po pismenech.\r\n");
    open();
    open_catalogue();
    std::string viewer_title;
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_F2)},
        {heard("Hadej slovo po pismenech."), [&] {
             auto* viewer = open_box<TextViewerDialog>();
             ASSERT_NE(viewer, nullptr);
             viewer_title = viewer->GetTitle().utf8_string();
             viewer->EndModal(wxID_CANCEL);
         }},
        {heard("Program catalog"), [] {}},
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_ESCAPE)},
        {[&] { return catalogue() == nullptr; }, [] {}},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(viewer_title, "Hangman");
    EXPECT_EQ(requests_for("/" + kPrograms + "hangman.txt"), 1u);
}

std::string read_file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CatalogCommandTest, AModifiedProgramIsOfferedForSavingBeforeTheDownloadReplacesIt) {
    const std::string question =
        "Program has been modified. Do you want to save it before opening another program? "
        "Press Enter for Yes, N for No, or Escape to Cancel.";
    struct Case {
        const char* what;
        int key;
        bool named;     // the modified program has a file of its own
        bool replaced;  // the downloaded program takes its place
    };
    const Case cases[] = {
        {"No", 'n', false, true},
        {"Escape", WXK_ESCAPE, false, false},
        {"Yes", WXK_RETURN, true, true},
    };
    const auto mine = std::filesystem::path(sandbox_.programs_dir()) / "mine.txt";
    server_.put_file(kCatalogPath, kCatalog);
    server_.put_file(kPrograms + "hangman.txt", "10 PRINT \"NEW\"\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(mine);
        std::filesystem::remove(sandbox_.transcript_path());
        const size_t requests = requests_for("/" + kPrograms + "hangman.txt");
        open();
        if (c.named) frame_->current_program_filename = mine.string();
        frame_->editor->SetValue("10 REM mine");
        ASSERT_TRUE(frame_->_editor_dirty);
        open_catalogue();
        std::vector<Script::Step> steps = {
            {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_RETURN)},
            {[&] { return sandbox_.find(question, mark_) >= 0 && open_box<SaveQuestionDialog>(); },
             press(c.key)},
        };
        if (c.replaced) steps.push_back({heard("Text program loaded from catalog into the editor."), [] {}});
        steps.push_back({heard("Interactive mode"), [] {}});
        Script script(std::move(steps));
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        // The program was fetched before the question, once.
        EXPECT_EQ(requests_for("/" + kPrograms + "hangman.txt"), requests + 1);
        // Asked once.
        EXPECT_EQ(sandbox_.find(question, sandbox_.find(question) + 1), -1) << transcript();
        if (c.replaced) {
            EXPECT_EQ(editor_text(), "10 PRINT \"NEW\"\n");
            EXPECT_FALSE(frame_->_editor_dirty);
            EXPECT_FALSE(frame_->current_program_filename);
        } else {
            pump_for(300ms);
            EXPECT_EQ(sandbox_.find("Text program loaded from catalog into the editor."), -1) << transcript();
            EXPECT_EQ(editor_text(), "10 REM mine");
            EXPECT_TRUE(frame_->_editor_dirty);
        }
        EXPECT_EQ(std::filesystem::exists(mine), c.named);
        if (c.named) {
            EXPECT_EQ(read_file_text(mine), "10 REM mine");
            // Confirmed under its own name first, then replaced.
            const int saved = sandbox_.find("Program saved to 'mine.txt'.");
            EXPECT_GE(saved, 0) << transcript();
            EXPECT_LT(saved, sandbox_.find("Text program loaded from catalog into the editor."));
        }
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

TEST_F(CatalogCommandTest, ADownloadedProgramRunAtOnceCannotReachFilesOutsideTheProgramsFolder) {
    // Files beside the programs folder that the programs try to overwrite or load.
    const std::filesystem::path programs = sandbox_.programs_dir();
    const std::filesystem::path outside = programs.parent_path();
    std::ofstream(outside / "keep.bas") << "kept";
    std::ofstream(programs / "inside.txt") << "10 PRINT 1\r\n";
    const std::string refused_save =
        "ERROR on line 10 (type: BasicRuntimeError): A running program may save only into the programs folder";
    const std::string refused_load = "Cannot open a program while a program is running.";
    struct Case {
        std::string line;
        std::string heard;          // the first utterance that follows
        std::filesystem::path made;  // a file the line creates, or empty
    };
    const Case cases[] = {
        {"10 SAVE \"" + (outside / "keep.bas").string() + "\"", refused_save, {}},
        {"10 SAVE \"" + (outside / "new.bas").string() + "\"", refused_save, {}},
        {"10 SAVE \"../new.bas\"", refused_save, {}},
        {"10 SAVE \"sub/../../new.txt\"", refused_save, {}},
        {"10 LOAD \"../keep.bas\"", refused_load, {}},
        {"10 LOAD \"inside\"", refused_load, {}},
        {"10 LOAD ?", refused_load, {}},
        {"10 DIR", refused_load, {}},
        // Inside the folder the program may save.
        {"10 SAVE \"made.txt\":PRINT \"SAVED\"", "SAVED", programs / "made.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        server_.put_file(kCatalogPath, R"([{"name": "Zly", "url": "zly.txt"}])");
        server_.put_file(kPrograms + "zly.txt", c.line + "\r\n20 GOTO 20\r\n");
        std::filesystem::remove(sandbox_.transcript_path());
        open({{"run_after_open_from_catalog", true}, {"announce_running_on_start", false}});
        open_catalogue();
        Script script({
            {heard("Zly, , "), press(WXK_RETURN)},
            {heard("Text program loaded from catalog into the editor."), [] {}},
            {heard_start(c.heard), [] {}},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        if (!c.made.empty()) EXPECT_TRUE(std::filesystem::exists(c.made));
        // The program goes on running the program it was; no chooser came up for it.
        pump_for(200ms);
        EXPECT_EQ(editor_text().rfind(c.line + "\n", 0), 0u) << editor_text();
        EXPECT_EQ(open_box<ProgramOpenDialog>(), nullptr);
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
        EXPECT_EQ(read_file_text(outside / "keep.bas"), "kept");
        EXPECT_FALSE(std::filesystem::exists(outside / "new.bas"));
        EXPECT_FALSE(std::filesystem::exists(outside / "new.txt"));
        EXPECT_EQ(read_file_text(programs / "inside.txt"), "10 PRINT 1\r\n");
        if (!c.made.empty()) std::filesystem::remove(c.made);
    }
}

// A record whose download the server holds until the test puts the file `release` into its
// root; the server then answers "released". With `listing` the address ends in ".txt".
nlohmann::json held_record(const testing::HttpsTestServer& server, const std::string& name,
                           const std::string& release, bool listing) {
    return {{"name", name}, {"url", server.url("/wait?for=" + release + (listing ? "&as=.txt" : ""))}};
}

// The catalogue of two held downloads: First, a listing released by "go1", and Second, of no
// known kind, released by "go2"; what their openings say, and the question asked before
// either replaces a modified program.
void put_two_held_records(testing::HttpsTestServer& server) {
    server.put_file(kCatalogPath, nlohmann::json::array({held_record(server, "First", "go1", true),
                                                         held_record(server, "Second", "go2", false)})
                                      .dump());
}
const std::string kFirstSentence = "Text program loaded from catalog into the editor.";
const std::string kSecondSentence = "Program loaded as text.";
const std::string kSaveQuestion =
    "Program has been modified. Do you want to save it before opening another program? "
    "Press Enter for Yes, N for No, or Escape to Cancel.";

// How many held downloads the server has been asked for.
size_t held_requests(const testing::HttpsTestServer& server) {
    size_t n = 0;
    for (const auto& request : server.requests())
        if (request.method == "GET" && request.path.rfind("/wait?", 0) == 0) ++n;
    return n;
}

// The innermost of the question boxes up (a modal loop is ended from the inside out), and
// how many are up.
SaveQuestionDialog* newest_question() {
    SaveQuestionDialog* newest = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<SaveQuestionDialog*>(window); box && box->IsModal()) newest = box;
    return newest;
}
int questions_up() {
    int n = 0;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* box = dynamic_cast<SaveQuestionDialog*>(window); box && box->IsModal()) ++n;
    return n;
}

// A download that finishes while another dialog is up is opened only once that dialog has
// gone: what the dialog does with the editor's program (Save as writes it) is done to the
// program the user saw, and the downloaded one follows.
TEST_F(CatalogCommandTest, ADownloadFinishedUnderADialogIsOpenedOnceTheDialogHasGone) {
    const std::string sentence = "Text program loaded from catalog into the editor.";
    const auto copy = std::filesystem::path(sandbox_.programs_dir()) / "copy.txt";
    struct Case {
        const char* what;
        std::function<void()> open;          // posted: it runs modally
        std::function<bool()> up;            // the dialog is open and has been heard
        std::function<void()> close;
        std::string heard_after_close;       // said once the dialog has gone, before the opening
    };
    const Case cases[] = {
        {"Save as",
         [this] { frame_->commands().run(CommandId::save_program_as); },
         [this] {
             return open_box<SaveProgramDialog>() &&
                    sandbox_.find("Save program. Enter filename and press Enter.", mark_) >= 0;
         },
         [] {
             auto* dialog = open_box<SaveProgramDialog>();
             point_at(dialog->entry());
             wxUIActionSimulator().Text("copy.txt");
             pump_until([&] { return dialog->entry()->GetValue() == "copy.txt"; });
             wxUIActionSimulator().Char(WXK_RETURN);
         },
         "Program saved to 'copy.txt'."},
        {"the settings",
         [this] { frame_->commands().run(CommandId::settings); },
         [this] { return open_box<SettingsDialog>() && sandbox_.find("Settings", mark_) >= 0; },
         [] {
             point_at(open_box<SettingsDialog>());
             wxUIActionSimulator().Char(WXK_ESCAPE);
         },
         "Cancelled"},
        {"an error box",
         [this] { frame_->show_error_dialog("Disk gone."); },
         [] { return open_box<wxGenericMessageDialog>() != nullptr; },
         [] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); },
         ""},
        {"the catalogue again",
         [this] { frame_->commands().run(CommandId::program_catalog); },
         [this] { return catalogue() && sandbox_.find("Held, , ", mark_) >= 0; },
         [this] { press(WXK_ESCAPE)(); },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(server_.root() / "go");
        std::filesystem::remove(copy);
        std::filesystem::remove(sandbox_.transcript_path());
        server_.put_file(kCatalogPath, nlohmann::json::array({held_record(server_, "Held", "go", true)}).dump());
        open();
        int finished = 0;
        frame_->usage_event_observer = [&](const std::string& action, bool) { finished += action == "play_game"; };
        // A program loaded as it was, not modified: nothing asks before it is replaced.
        frame_->editor->ChangeValue("10 REM old");
        open_catalogue();
        std::chrono::steady_clock::time_point arrived;
        std::string editor_under_dialog;
        bool opened_under_dialog = true;
        size_t closed_at = 0;
        Script script({
            {heard("Held, , "), press(WXK_RETURN)},
            {[&] { return catalogue() == nullptr; },
             [&] {
                 mark_ = sandbox_.heard().size();
                 post_to_gui(c.open);
             }},
            {c.up, [&] { server_.put_file("go", ""); }},
            {[&] { return finished == 1; }, [&] { arrived = std::chrono::steady_clock::now(); }},
            // The download has reached the window; a moment for what it would do at once.
            {[&] { return std::chrono::steady_clock::now() - arrived > 500ms; },
             [&] {
                 editor_under_dialog = editor_text();
                 opened_under_dialog = sandbox_.find(sentence) >= 0;
                 closed_at = sandbox_.heard().size();
                 c.close();
             }},
            {[&] { return sandbox_.find(sentence) >= 0; }, [] {}},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        EXPECT_EQ(editor_under_dialog, "10 REM old");
        EXPECT_FALSE(opened_under_dialog) << transcript();
        EXPECT_TRUE(pump_until([&] { return editor_text() == "released"; })) << editor_text();
        if (!c.heard_after_close.empty()) {
            const int after_close = sandbox_.find(c.heard_after_close, closed_at);
            EXPECT_GE(after_close, 0) << transcript();
            EXPECT_LT(after_close, sandbox_.find(sentence)) << transcript();
        }
        if (std::string(c.what) == "Save as") {
            // The copy holds the program the user saw when naming it.
            EXPECT_EQ(read_file_text(copy), "10 REM old");
        }
        // Opened once, and asked nothing.
        EXPECT_EQ(sandbox_.find(sentence, sandbox_.find(sentence) + 1), -1) << transcript();
        EXPECT_EQ(sandbox_.find_start("Program has been modified."), -1) << transcript();
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

// Two downloads started one after the other: the second one to finish waits while the first
// one's save question is open, and is opened after the first one without a second question
// (the first one's program has replaced the modified one by then).
TEST_F(CatalogCommandTest, ASecondDownloadWaitsUntilTheFirstOneHasBeenOpened) {
    const std::string& question = kSaveQuestion;
    const std::string& first_sentence = kFirstSentence;
    const std::string& second_sentence = kSecondSentence;
    put_two_held_records(server_);
    open();
    int finished = 0;
    frame_->usage_event_observer = [&](const std::string& action, bool) { finished += action == "play_game"; };
    frame_->editor->SetValue("10 REM mine");
    ASSERT_TRUE(frame_->_editor_dirty);
    open_catalogue();
    std::chrono::steady_clock::time_point both_arrived, answered;
    int questions_heard = -1;
    int boxes_open = -1;
    Script script({
        {heard("First, , "), press(WXK_RETURN)},
        // While the first one downloads, the catalogue again, and the second record.
        {[&] { return catalogue() == nullptr; },
         [&] { post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); }); }},
        {heard("First, , "), press(WXK_DOWN)},
        {heard("Second, , "), press(WXK_RETURN)},
        {[&] { return catalogue() == nullptr && held_requests(server_) == 2; },
         [&] { server_.put_file("go1", ""); }},
        {[&] { return sandbox_.find(question) >= 0 && open_box<SaveQuestionDialog>(); },
         [&] { server_.put_file("go2", ""); }},
        {[&] { return finished == 2; }, [&] { both_arrived = std::chrono::steady_clock::now(); }},
        // Long enough for a second question to have been asked and its box shown.
        {[&] { return std::chrono::steady_clock::now() - both_arrived > 2500ms; },
         [&] {
             const auto all = sandbox_.heard();
             questions_heard = static_cast<int>(
                 std::count_if(all.begin(), all.end(), [&](const Heard& h) { return h.spoken == question; }));
             boxes_open = 0;
             for (wxWindow* window : wxTopLevelWindows)
                 if (dynamic_cast<SaveQuestionDialog*>(window)) ++boxes_open;
             // No to the innermost box (its keys are another test's).
             newest_question()->EndModal(wxID_NO);
             answered = std::chrono::steady_clock::now();
         }},
        {[&] { return sandbox_.find(second_sentence) >= 0; }, [] {}},
    });
    // A question asked after the first one has been answered, or stacked over it, would keep
    // its loop, and the test, waiting: it is answered too, and counted.
    int later_questions = 0;
    const Script::Step later_question = {
        [&] {
            return questions_heard >= 0 && std::chrono::steady_clock::now() - answered > 1000ms &&
                   newest_question();
        },
        [&] {
            ++later_questions;
            newest_question()->EndModal(wxID_NO);
        }};
    Script later({later_question, later_question});
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_EQ(later_questions, 0) << transcript();
    EXPECT_EQ(questions_heard, 1) << transcript();
    EXPECT_EQ(boxes_open, 1);
    // In the order they finished, each after the one before has been opened and announced.
    const int first = sandbox_.find(first_sentence);
    ASSERT_GE(first, 0) << transcript();
    EXPECT_LT(first, sandbox_.find(second_sentence)) << transcript();
    EXPECT_EQ(sandbox_.find_start("Program has been modified.", sandbox_.find(question) + 1), -1)
        << transcript();
    EXPECT_TRUE(pump_until([&] { return editor_text() == "released"; })) << editor_text();
    EXPECT_FALSE(frame_->_editor_dirty);
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
}

// A command chosen in the catalogue's own application menu (Ctrl+M) runs once the catalogue
// has gone: the user hears what the command says whole, and "Ready" once, at its end, never
// over it nor twice.
TEST_F(CatalogCommandTest, ACommandChosenInTheCataloguesMenuIsHeardWholeWithOneReady) {
    const std::string chooser_title = "List of saved programs";
    std::ofstream(std::filesystem::path(sandbox_.programs_dir()) / "game.bas") << "x";
    struct Case {
        const char* what;
        // From the menu's first row (File) to the command, each row's words and its key.
        std::vector<std::pair<std::string, int>> menu_path;
        std::string command_says;      // the command's first words
        std::string then_heard;        // what it says next, before it ends
        bool escape_after;             // the command's dialog is left with Escape
    };
    const Case cases[] = {
        {"a dialog",
         {{"Main menu. File, Submenu", WXK_RETURN}, {"Open program, Ctrl+O", WXK_RETURN}},
         chooser_title, "game.bas", true},
        {"a notice",
         {{"Main menu. File, Submenu", WXK_DOWN},
          {"Input, Submenu", WXK_DOWN},
          {"Program, Submenu", WXK_RETURN},
          {"Run program, F1", WXK_DOWN},
          {"Interrupt program, Shift+F1", WXK_DOWN},
          {"Pause program, Shift+F2, unavailable", WXK_DOWN},
          {"Clear memory", WXK_RETURN}},
         "RAM has been cleared.\n", "", false},
    };
    server_.put_file(kCatalogPath, kCatalog);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(sandbox_.transcript_path());
        open();
        open_catalogue();
        std::vector<Script::Step> steps = {
            {heard("Hangman, , unknown. Press F2 for instructions"), press('M', wxMOD_CONTROL)}};
        // From the last key in the menu on.
        size_t left_at = 0;
        for (const auto& [words, key] : c.menu_path)
            steps.push_back({heard(words), [&, key = key] {
                                 left_at = sandbox_.heard().size();
                                 press(key)();
                             }});
        steps.push_back({[&] { return catalogue() == nullptr; }, [] {}});
        if (c.escape_after)
            steps.push_back({[&] { return sandbox_.find(c.then_heard, left_at) >= 0; }, press(WXK_ESCAPE)});
        Script script(std::move(steps));
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        ASSERT_TRUE(pump_until([&] { return sandbox_.find("Ready", left_at) >= 0; })) << transcript();
        // Long enough for a second "Ready" to have been said.
        pump_for(1000ms);
        const auto all = sandbox_.heard();
        const int says = sandbox_.find(c.command_says, left_at);
        ASSERT_GE(says, 0) << transcript();
        EXPECT_FALSE(all[says].interrupted) << transcript();
        int ready = 0;
        for (size_t i = left_at; i < all.size(); ++i) ready += all[i].spoken == "Ready";
        EXPECT_EQ(ready, 1) << transcript();
        EXPECT_GT(sandbox_.find("Ready", left_at), says) << transcript();
        if (!c.then_heard.empty()) {
            EXPECT_GT(sandbox_.find("Ready", left_at), sandbox_.find(c.then_heard, left_at)) << transcript();
        }
        // Interactive mode is said once the catalogue has gone, before the command.
        const int mode = sandbox_.find("Interactive mode", left_at);
        EXPECT_GE(mode, 0) << transcript();
        EXPECT_LT(mode, says) << transcript();
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

// Two downloads that finish one shortly after the other: the second one's turn comes once
// the last words of the first one's (its mode, after its opening or after Escape to the
// save question) have been heard, so that the second one's first words cut none of them
// short; each is heard whole, in the order the downloads finished.
TEST_F(CatalogCommandTest, TheNextDownloadIsHandedOverOnceThePreviousOneHasBeenHeard) {
    const std::string& question = kSaveQuestion;
    struct Case {
        const char* what;
        bool modified;  // the first one is asked about and kept with Escape; No to the second
    };
    const Case cases[] = {{"opened", false}, {"kept", true}};
    put_two_held_records(server_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(server_.root() / "go1");
        std::filesystem::remove(server_.root() / "go2");
        std::filesystem::remove(sandbox_.transcript_path());
        const size_t held_before = held_requests(server_);
        open();
        int finished = 0;
        frame_->usage_event_observer = [&](const std::string& action, bool) { finished += action == "play_game"; };
        if (c.modified) {
            frame_->editor->SetValue("10 REM mine");
            ASSERT_TRUE(frame_->_editor_dirty);
        }
        open_catalogue();
        std::vector<Script::Step> steps = {
            {heard("First, , "), press(WXK_RETURN)},
            {[&] { return catalogue() == nullptr; },
             [&] { post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); }); }},
            {heard("First, , "), press(WXK_DOWN)},
            {heard("Second, , "), press(WXK_RETURN)},
            {[&] { return catalogue() == nullptr && held_requests(server_) == held_before + 2; },
             [&] { server_.put_file("go1", ""); }},
            // The second one finishes while the first one is being handed over.
            {[&] { return finished == 1; }, [&] { server_.put_file("go2", ""); }},
        };
        if (c.modified) {
            steps.push_back({[&] { return sandbox_.count(question) == 1 && questions_up() == 1; },
                             [] { open_box<SaveQuestionDialog>()->EndModal(wxID_CANCEL); }});
            steps.push_back({[&] { return sandbox_.count(question) == 2 && questions_up() == 1; },
                             [] { open_box<SaveQuestionDialog>()->EndModal(wxID_NO); }});
        }
        steps.push_back({[&] { return sandbox_.find(kSecondSentence) >= 0; }, [] {}});
        Script script(std::move(steps));
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        // The second one's last words too, so that all of both is in the transcript.
        const int second = sandbox_.find(kSecondSentence);
        ASSERT_TRUE(pump_until([&] { return sandbox_.find("Interactive mode", second) >= 0; }))
            << transcript();
        const auto all = sandbox_.heard();
        // The first one's words: its sentence, or its question; its "Ready", then its mode.
        const int first = sandbox_.find(c.modified ? question : kFirstSentence);
        ASSERT_GE(first, 0) << transcript();
        const int first_ready = sandbox_.find("Ready", first);
        const int first_mode = sandbox_.find("Interactive mode", first);
        ASSERT_GE(first_mode, 0) << transcript();
        EXPECT_LT(first, first_ready) << transcript();
        EXPECT_LT(first_ready, first_mode) << transcript();
        // Then the second one's first words, cutting nothing of the first one's short.
        const int next = c.modified ? sandbox_.find(question, first + 1) : second;
        ASSERT_GE(next, 0) << transcript();
        EXPECT_LT(first_mode, next) << transcript();
        EXPECT_FALSE(all[first].interrupted) << transcript();
        EXPECT_FALSE(all[first_mode].interrupted) << transcript();
        EXPECT_FALSE(all[next].interrupted) << transcript();
        EXPECT_LT(second, sandbox_.find("Ready", second)) << transcript();
        EXPECT_EQ(editor_text(), "released");
        frame_->Close(true);
        frame_ = nullptr;
        pump_for(50ms);
    }
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
