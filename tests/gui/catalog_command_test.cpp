// The program catalogue with the real main window under Xvfb against a local HTTPS server:
// Ctrl+K lists and speaks the catalogue, failures are spoken, new programs are announced,
// and a chosen program is downloaded, opened (after the save question when the editor's
// program is modified) and, when the settings say so, run, kept inside the programs folder.
#include "catalog_test_fixture.h"

namespace vornix {
namespace {

using namespace catalog_test;

// Runs the real main window against a local server and checks what a user would hear. The tests
// place files on the server, open the frame and hand the driving to a Script, a list of condition
// and action pairs that pump_until works through in order. Results are read from the sandbox's
// record of utterances, the server's request counts, the editor and the settings file. An index
// from sandbox_.find gives the order of speech, and mark_ limits a search to what came after it.
// Tests that loop over cases delete the transcript before each open() and close the window at the
// end of the turn.
TEST_F(CatalogCommandTest, CtrlKListsInCzechOrderAndSpeaksTheTitleAndTheFirstRecord) {
    server_.put_file(kCatalogPath, kCatalog);
    open();
    open_catalogue();
    // Filled while the catalogue is still open, because the script's last step waits until the
    // window is gone and its rows can no longer be read.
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
    // In Czech, "ch" is a letter of its own after "h", so Chata follows Hangman, and "š" comes
    // after "s". A plain byte comparison would put Chata first.
    EXPECT_EQ(names, (std::vector<std::string>{"Hangman", "Chata", "Šibenice"}));
    const int title = sandbox_.find("Program catalog");
    // A missing utterance gives -1, and any found index is greater than that, so the order check
    // below would pass without a title. This assertion stops the test first.
    ASSERT_GE(title, 0) << transcript();
    EXPECT_GT(sandbox_.find("Hangman, , unknown. Press F2 for instructions"), title);
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    // Listing, moving through the rows and closing are all served by a single download of the
    // catalogue.
    EXPECT_EQ(requests_for("/" + kCatalogPath), 1u);
}

// Runs one script over an empty catalogue and three failed loads. A failure must end in the same
// state as an empty list: no rows, "Catalog is empty" spoken, no title, and a window that still
// closes with Escape.
TEST_F(CatalogCommandTest, EmptyMissingUntrustedOrOversizedCataloguesAreSpoken) {
    struct Case {
        const char* what;
        std::optional<std::string> body;  // none: not on the server (404)
        bool trusted;
        std::string first_heard;  // a prefix
        // Whether a message box has to be answered before the script can go on.
        bool error_box;
    };
    // The last body is 8 * 1024 * 1024 + 1 = 8388609 bytes, one more than 8 MiB, so the expected
    // error is about size and not about the JSON. For the untrusted certificate only the start of
    // the sentence is given, so the wording after the colon is left open.
    const Case cases[] = {
        {"empty", "[]", true, "Catalog is empty", false},
        {"missing", std::nullopt, true, "Error. Error loading the catalog: HTTP error 404", true},
        {"untrusted certificate", "[]", false, "Error. Error loading the catalog: ", true},
        {"over the cap of a catalogue", std::string(8 * 1024 * 1024 + 1, ' '), true,
         "Error. Error loading the catalog: The answer of the server is too large.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the file of the previous case, without which the case with no body would be
        // answered with old content instead of a 404. Removing a file that is not there is no
        // error.
        std::filesystem::remove(server_.root() / kCatalogPath);
        if (c.body) server_.put_file(kCatalogPath, *c.body);
        // Utterances of the previous case would otherwise satisfy the conditions of this one.
        std::filesystem::remove(sandbox_.transcript_path());
        open(nlohmann::json::object(), c.trusted);
        open_catalogue();
        // When no box is expected, the condition of the second step is true at once and its action
        // does nothing, so the same steps fit all four cases.
        Script script({
            {heard_start(c.first_heard), [] {}},
            // A failure's box is answered first; the empty list is said after it.
            {[&] { return !c.error_box || open_box<wxGenericMessageDialog>() != nullptr; },
             [&] {
                 if (c.error_box) open_box<wxGenericMessageDialog>()->EndModal(wxID_OK);
             }},
            {heard("Catalog is empty"), [&] {
                 EXPECT_EQ(catalogue()->file_list()->GetItemCount(), 0);
                 // The title is not spoken for a list without rows, unlike after a load that
                 // brought records.
                 EXPECT_EQ(sandbox_.find("Program catalog", mark_), -1) << transcript();
             }},
            {[] { return true; }, press(WXK_ESCAPE)},
            {[&] { return catalogue() == nullptr; }, [] {}},
        });
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
        close_main_window(frame_);
    }
}

TEST_F(CatalogCommandTest, EnterDownloadsAndOpensTheProgramThenInteractiveModeIsHeard) {
    server_.put_file(kCatalogPath, kCatalog);
    // The fixture is a tokenised program, so the readable listing expected in the editor further
    // down also shows that it was decoded on the way.
    server_.put_file(kPrograms + "chata.bas", fixture("program.bas"));
    open();
    parts(frame_).editor->ChangeValue("10 REM before");
    // Gives the editor's program a file, so that the later check for no current file proves that
    // the download cleared it.
    frame_->program_files().set_current_file("/somewhere/old.bas");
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
    // Searches from the sentence onwards, so a "Ready" spoken earlier, when the window opened, is
    // not counted.
    const int ready = sandbox_.find("Ready", sentence);
    EXPECT_GT(ready, sentence) << transcript();
    // Starting one past the first match finds a second one if there is any; -1 means it was said
    // once.
    EXPECT_EQ(sandbox_.find("Ready", ready + 1), -1) << transcript();
    EXPECT_GT(sandbox_.find("Interactive mode", sentence), ready);
    EXPECT_EQ(requests_for("/" + kPrograms + "chata.bas"), 1u);
    // rfind with position 0 can match only at the very start, so this asks whether the listing
    // begins with these lines and leaves the rest open.
    EXPECT_EQ(editor_text().rfind("10 REM Převod teplot\n20 DATA", 0), 0u) << editor_text();
    // The interpreter holds the five program lines as well, so the download reached more than the
    // editor's text.
    EXPECT_EQ(frame_->services().interpreter().program().size(), 5u);
    // The program has no file of its own: Save asks for a name.
    EXPECT_FALSE(frame_->program_files().current_file());
    // Text put in by loading must not count as the user's change, or the next program opened would
    // bring up the save question.
    EXPECT_FALSE(parts(frame_)._editor_dirty);
}

TEST_F(CatalogCommandTest, WithRunAfterOpenTheListingRunsOnceItsSentenceHasBeenHeard) {
    server_.put_file(kCatalogPath, kCatalog);
    // Served with CRLF line ends; the editor is expected to hold the same lines with LF only.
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
    // Both utterances exist, since the script waited for them, so comparing their indexes settles
    // which came first.
    EXPECT_LT(sandbox_.find("Text program loaded from catalog into the editor."),
              sandbox_.find("HOTOVO"));
}

// Two kinds of failure share this script: the server's answer is bad (missing or too long), or the
// address is refused and programs/x.bas is not requested at all. In both the error is spoken, its
// box answered, and the editor keeps its text.
TEST_F(CatalogCommandTest, DownloadFailuresAreReportedAndLeaveTheEditorAlone) {
    struct Case {
        const char* what;
        const char* record_url;
        // The body always goes to programs/x.bas, whatever address the record names, so the
        // refused addresses do not fail merely because that file is absent.
        std::optional<std::string> served;  // at programs/x.bas; none: not there
        std::string heard_prefix;
        bool requested;
    };
    // The long body is 1024 * 1024 + 1 = 1048577 bytes, one more than 1 MiB. Programs have a
    // smaller cap than the catalogue itself.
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
        // The address is pasted into the JSON unescaped, which works because none of the cases
        // contains a quote or a backslash. The first gives [{"name": "X", "url": "x.bas"}].
        server_.put_file(kCatalogPath, std::string(R"([{"name": "X", "url": ")") + c.record_url + "\"}]");
        // The server lives through the whole loop and its counts add up, so each case is compared
        // with the count before it. A request answered with 404 counts too.
        const size_t before = requests_for("/" + kPrograms + "x.bas");
        std::filesystem::remove(sandbox_.transcript_path());
        open();
        // ChangeValue sends no change event, so the text counts as unmodified and no save question
        // comes between the script's steps.
        parts(frame_).editor->ChangeValue("10 REM kept");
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
        close_main_window(frame_);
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
        // The array call keeps the outer braces a list; the inner pairs that begin with a string
        // become an object. "Old" is the one record already known from the settings.
        nlohmann::json catalog = nlohmann::json::array({{{"name", "Old"}, {"url", "old.bas"}}});
        for (int i = 1; i <= c.count; ++i)
            catalog.push_back({{"name", "A" + std::to_string(i)}, {"url", "a" + std::to_string(i) + ".bas"}});
        server_.put_file(kCatalogPath, catalog.dump());
        std::filesystem::remove(sandbox_.transcript_path());
        // Programs are remembered by their address, not their name: "old.bas" matches the url of
        // "Old", which leaves only the A records as new.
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
        // Read while the main window is still open, so the ids must have been written when the
        // notice was given and not at closing.
        const nlohmann::json saved = nlohmann::json::parse(in);
        // The known id stays beside the new ones: 4 entries for three new programs, 7 for six.
        EXPECT_EQ(saved["catalog_last_seen_ids"].size(), static_cast<size_t>(c.count + 1));
        // "old.bas" comes first in the served catalogue, so finding "a1.bas" at index 0 shows the
        // sorting.
        EXPECT_EQ(saved["catalog_last_seen_ids"][0], "a1.bas");
        close_main_window(frame_);
    }
}

TEST_F(CatalogCommandTest, StartupActionCatalogOpensTheCatalogueInsteadOfReady) {
    server_.put_file(kCatalogPath, kCatalog);
    // Built before open(), because here startup itself brings up the catalogue. The second
    // condition tests frame_ first, as it may be asked before the frame exists.
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_ESCAPE)},
        {[&] { return frame_ && catalogue() == nullptr; }, [] {}},
    });
    open({{"startupaction", "catalog"}});
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    // The conversational loop goes on after the catalogue, without the name and "Ready".
    served_then_quiet(frame_, 1500ms);
    EXPECT_EQ(transcript().find("Ready"), std::string::npos) << transcript();
    EXPECT_EQ(transcript().find(get_app_name()), std::string::npos) << transcript();
    // Interactive mode works: a typed command is answered, then "Ready".
    wxUIActionSimulator sim;
    click_into_field(frame_);
    // Simulated keys go to whatever has the focus, so typing waits until the click has taken
    // effect.
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    sim.Text("PRINT 2+3");
    // The typed characters arrive as events one by one; Enter sent too early would submit only
    // part of the command.
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->GetValue().utf8_string() == "PRINT 2+3"; }));
    // Set before Enter, so that only speech caused by the command can count as its answer.
    mark_ = sandbox_.heard().size();
    sim.Char(WXK_RETURN);
    EXPECT_TRUE(pump_until(heard("5"))) << transcript();
    EXPECT_TRUE(pump_until(heard("Ready"))) << transcript();
}

TEST_F(CatalogCommandTest, LoadErrorsAreSpokenOneAfterTheOtherAndListed) {
    // A listing served under a ".bas" address is not a tokenised file.
    server_.put_file(kCatalogPath, R"([{"name": "Spatna", "url": "spatna.bas"}])");
    // The first byte of this listing is the character "1", 0x31, which is the value named in the
    // expected error.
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
    // The sentence with the number of errors comes first, then the error itself, and only then the
    // mode.
    EXPECT_LT(sandbox_.find("Program loaded from catalog with 1 error(s):", mark_), sandbox_.find(error, mark_));
    EXPECT_LT(sandbox_.find(error, mark_), sandbox_.find("Interactive mode", mark_));
    // Listed too (the area wraps its lines at 80 columns).
    EXPECT_NE(parts(frame_).output_text->GetValue().utf8_string().find(" - Error: This is not a valid"),
              std::string::npos)
        << parts(frame_).output_text->GetValue().utf8_string();
    EXPECT_EQ(editor_text(), "");
}

TEST_F(CatalogCommandTest, AProgramThatRunsIsNotReplacedByTheDownload) {
    server_.put_file(kCatalogPath, kCatalog);
    server_.put_file(kPrograms + "chata.bas", fixture("program.bas"));
    open({{"announce_running_on_start", false}});
    ASSERT_TRUE(pump_until([&] { return transcript().find("Ready]") != std::string::npos; }));
    // An endless loop, so the program is still running when the download is chosen and when the
    // checks at the end are made.
    parts(frame_).editor->ChangeValue("10 GOTO 10");
    frame_->run_program();
    ASSERT_TRUE(pump_until([&] { return frame_->run().program_running(); }));
    mark_ = sandbox_.heard().size();
    // Posted instead of called, so that this function goes on to build the script that drives the
    // catalogue once it is open.
    post_to_gui([this] { frame_->commands().run(CommandId::program_catalog); });
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_DOWN)},
        {heard("Chata, Jan, 1991"), press(WXK_RETURN)},
        {heard_start("Error. A program is running"), [] {}},
        {[] { return open_box<wxGenericMessageDialog>() != nullptr; },
         [] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); }},
    });
    ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << transcript();
    // The refusal leaves everything as it was: the program runs on, the editor keeps its text and
    // the interpreter its single line.
    EXPECT_TRUE(frame_->run().program_running());
    EXPECT_EQ(editor_text(), "10 GOTO 10");
    EXPECT_EQ(frame_->services().interpreter().program().size(), 1u);
}

TEST_F(CatalogCommandTest, ClosingTheCatalogueWindowClosesTheApplication) {
    server_.put_file(kCatalogPath, kCatalog);
    open();
    open_catalogue();
    Script script({
        {heard("Hangman, , unknown. Press F2 for instructions"), [&] { catalogue()->Close(); }},
    });
    // Only the pointer's value is looked up in the list of top-level windows. The frame may
    // already be destroyed, so it must not be dereferenced here.
    ASSERT_TRUE(pump_until([&] { return script.done() && wxTopLevelWindows.Find(frame_) == nullptr; }))
        << transcript();
    // The frame is gone, so the pointer is cleared to keep later code from using it.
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
             // An ASSERT inside a lambda returns from the lambda alone, here before the null
             // pointer would be used; the test function itself goes on.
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
    // The instructions are downloaded from the programs folder, once for one press of F2.
    EXPECT_EQ(requests_for("/" + kPrograms + "hangman.txt"), 1u);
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
    // "No" drops the old text, "Escape" keeps it and gives up the download, and "Yes" saves it
    // first. Only the "Yes" case has a file name, so the save can go ahead without asking for one.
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
        // With no file there at the start, its existence at the end proves that this case saved
        // it.
        std::filesystem::remove(mine);
        std::filesystem::remove(sandbox_.transcript_path());
        const size_t requests = requests_for("/" + kPrograms + "hangman.txt");
        open();
        if (c.named) frame_->program_files().set_current_file(mine.string());
        // SetValue sends a change event, unlike ChangeValue in the other tests, and so marks the
        // program as modified.
        parts(frame_).editor->SetValue("10 REM mine");
        ASSERT_TRUE(parts(frame_)._editor_dirty);
        open_catalogue();
        // Collected in a vector because the step for the loaded sentence is added only where the
        // download replaces the program. With Escape that sentence never comes and the script
        // would wait for it in vain.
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
            EXPECT_FALSE(parts(frame_)._editor_dirty);
            EXPECT_FALSE(frame_->program_files().current_file());
        } else {
            // Leaves time for a late replacement, which the checks below would otherwise miss.
            served_then_quiet(frame_, 300ms);
            EXPECT_EQ(sandbox_.find("Text program loaded from catalog into the editor."), -1) << transcript();
            EXPECT_EQ(editor_text(), "10 REM mine");
            EXPECT_TRUE(parts(frame_)._editor_dirty);
        }
        // Only the "Yes" case may leave a file behind; after "No" or "Escape" nothing was written.
        EXPECT_EQ(std::filesystem::exists(mine), c.named);
        if (c.named) {
            EXPECT_EQ(read_file_text(mine), "10 REM mine");
            // Confirmed under its own name first, then replaced.
            const int saved = sandbox_.find("Program saved to 'mine.txt'.");
            EXPECT_GE(saved, 0) << transcript();
            EXPECT_LT(saved, sandbox_.find("Text program loaded from catalog into the editor."));
        }
        close_main_window(frame_);
    }
}

TEST_F(CatalogCommandTest, ADownloadedProgramRunAtOnceCannotReachFilesOutsideTheProgramsFolder) {
    // Files beside the programs folder that the programs try to overwrite or load.
    const std::filesystem::path programs = sandbox_.programs_dir();
    const std::filesystem::path outside = programs.parent_path();
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any program runs.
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
    // The paths leave the folder in different ways: absolute, by "..", and through a subfolder.
    // "sub/../../new.txt" goes into sub, back to the programs folder and then above it, to new.txt
    // in the outside folder. The last case shows that saving as such is still allowed.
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
        served_then_quiet(frame_, 200ms);
        // The editor still begins with the tested line, so a refused LOAD has not put another
        // program in its place.
        EXPECT_EQ(editor_text().rfind(c.line + "\n", 0), 0u) << editor_text();
        EXPECT_EQ(open_box<ProgramOpenDialog>(), nullptr);
        close_main_window(frame_);
        // The files are compared after the window has closed, so a write made as late as closing
        // would show up too.
        EXPECT_EQ(read_file_text(outside / "keep.bas"), "kept");
        EXPECT_FALSE(std::filesystem::exists(outside / "new.bas"));
        EXPECT_FALSE(std::filesystem::exists(outside / "new.txt"));
        EXPECT_EQ(read_file_text(programs / "inside.txt"), "10 PRINT 1\r\n");
        if (!c.made.empty()) std::filesystem::remove(c.made);
    }
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
