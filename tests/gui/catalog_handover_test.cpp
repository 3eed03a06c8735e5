// The catalogue's hand-over to the main window, with the real window under Xvfb against a
// local HTTPS server: a finished download waits while a dialog or the download before it
// is still going on and is opened once everything said before it has been heard, and a
// command chosen in the catalogue's own application menu is heard whole after it.
#include "catalog_test_fixture.h"

namespace vornix {
namespace {

using namespace catalog_test;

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
        frame_->updates().set_usage_observer([&](const std::string& action, bool) { finished += action == "play_game"; });
        // A program loaded as it was, not modified: nothing asks before it is replaced.
        parts(frame_).editor->ChangeValue("10 REM old");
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
        close_main_window(frame_);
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
    frame_->updates().set_usage_observer([&](const std::string& action, bool) { finished += action == "play_game"; });
    parts(frame_).editor->SetValue("10 REM mine");
    ASSERT_TRUE(parts(frame_)._editor_dirty);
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
    // Watches for questions that must not come: no guard.
    Script later({later_question, later_question}, std::nullopt);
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
    EXPECT_FALSE(parts(frame_)._editor_dirty);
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
        served_then_quiet(frame_, 1000ms);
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
        close_main_window(frame_);
    }
}

// Two downloads that finish one shortly after the other: the second one's turn comes once
// the last words of the first one's (its mode, after its opening, after Escape to the save
// question or after a cancelled name) have been heard, so that the second one's first words
// cut none of them short; each is heard whole, in the order the downloads finished.
TEST_F(CatalogCommandTest, TheNextDownloadIsHandedOverOnceThePreviousOneHasBeenHeard) {
    const std::string& question = kSaveQuestion;
    struct Case {
        const char* what;
        // The first one is asked about (the second one then too, answered with No) and kept:
        // with Escape, or with Yes and then Escape to the name.
        bool modified;
        bool name_cancelled;
    };
    const Case cases[] = {{"opened", false, false}, {"kept", true, false}, {"kept, no name", true, true}};
    put_two_held_records(server_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(server_.root() / "go1");
        std::filesystem::remove(server_.root() / "go2");
        std::filesystem::remove(sandbox_.transcript_path());
        const size_t held_before = held_requests(server_);
        open();
        int finished = 0;
        frame_->updates().set_usage_observer([&](const std::string& action, bool) { finished += action == "play_game"; });
        if (c.modified) {
            parts(frame_).editor->SetValue("10 REM mine");
            ASSERT_TRUE(parts(frame_)._editor_dirty);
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
                             [&] { open_box<SaveQuestionDialog>()->EndModal(c.name_cancelled ? wxID_YES : wxID_CANCEL); }});
        }
        if (c.name_cancelled) {
            steps.push_back({[&] {
                                 return open_box<SaveProgramDialog>() &&
                                        sandbox_.find("Save program. Enter filename and press Enter.") >= 0;
                             },
                             [] { open_box<SaveProgramDialog>()->EndModal(wxID_CANCEL); }});
        }
        if (c.modified) {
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
        // The first one's words: its sentence, its question or "Cancelled"; its "Ready", then
        // its mode.
        const int first = sandbox_.find(c.name_cancelled ? "Cancelled" : c.modified ? question : kFirstSentence);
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
        close_main_window(frame_);
    }
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
