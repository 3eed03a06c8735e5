// The save program and search text dialogs with the real main window under Xvfb: the prompt
// spoken after they open, the spoken entry field's keys, the overwrite question (spoken in
// full before its box, Enter answering No, Y answering Yes), refused empty names and texts,
// and the search text offered selected. Keys are typed with wxUIActionSimulator.
#include <wx/msgdlg.h>
// The generic box needs the declarations of the native one first.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/language_files.h"
#include "app/my_frame.h"
#include "common/language.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/search_text_dialog.h"
#include "dialogs/yes_no_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

const char kSavePrompt[] = "Save program. Enter filename and press Enter.";
const char kFindPrompt[] = "Find text. Enter search text and press Enter.";

class EntryDialogsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        frame_ = start_main_window(sandbox_,
                                   [this](const SoundRequest& r) { sound_log_.record(r); });
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override { close_main_window(frame_); }
    int heard_from(const std::string& text, size_t from) const { return sandbox_.find(text, from); }
    std::string transcript() const { return sandbox_.transcript(); }
    std::vector<std::string> sounds() { return sound_log_.names(); }
    void clear_sounds() { sound_log_.clear(); }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    SoundLog sound_log_;
};

TEST_F(EntryDialogsTest, SaveDialogAsksBeforeOverwritingEnterAnswersNoAndYesAccepts) {
    const std::string existing =
        (std::filesystem::path(sandbox_.programs_dir()) / "game.bas").string();
    std::ofstream(existing) << "10 PRINT 1\n";
    const std::string question = overwrite_question_spoken_text(existing);
    const size_t mark = sandbox_.heard().size();
    SaveProgramDialog dialog(frame_, frame_->entry_field_host(), sandbox_.programs_dir());
    wxUIActionSimulator sim;
    bool focus_kept_after_tab = false;
    size_t after_no = 0;
    Script script({
        {[&] { return dialog.IsShown() && heard_from(kSavePrompt, mark) >= 0; },
         [&] {
             point_at(dialog.entry());
             type_key(WXK_TAB);
             wait_gui_turn();
             focus_kept_after_tab = dialog.entry()->HasFocus();
             sim.Text(" game ");
             sim.Char(WXK_RETURN);
         }},
        {[&] { return open_box<YesNoDialog>() && heard_from(question, mark) >= 0; },
         [&] {
             point_at(open_box<YesNoDialog>());
             sim.Char(WXK_RETURN);
         }},
        {[&] { return !open_box<YesNoDialog>() && heard_from("Cancelled", mark) >= 0; },
         [&] {
             EXPECT_TRUE(dialog.IsModal());
             // The pointer brings the keyboard back to the dialog (no window
             // manager); the dialog put its focus back into the entry.
             point_at(dialog.entry());
             EXPECT_TRUE(pump_until([&] { return dialog.entry()->HasFocus(); }, 5000ms));
             EXPECT_EQ(dialog.entry()->GetValue().utf8_string(), " game ");
             after_no = sandbox_.heard().size();
             sim.Char(WXK_RETURN);
         }},
        {[&] { return open_box<YesNoDialog>() && heard_from(question, after_no) >= 0; },
         [&] {
             point_at(open_box<YesNoDialog>());
             sim.Char('y');
         }},
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK) << transcript();
    EXPECT_TRUE(focus_kept_after_tab);
    ASSERT_TRUE(dialog.get_path());
    EXPECT_EQ(*dialog.get_path(), existing);
}

TEST_F(EntryDialogsTest, TheEntryFieldClicksSpeaksAndBeepsAtItsEnds) {
    const size_t mark = sandbox_.heard().size();
    SaveProgramDialog dialog(frame_, frame_->entry_field_host(), sandbox_.programs_dir());
    dialog.entry()->ChangeValue("ab");
    dialog.entry()->SetInsertionPoint(0);
    wxUIActionSimulator sim;
    const std::string a = spoken_char(parts(frame_).pronunciation_map, U'a');
    const std::string b = spoken_char(parts(frame_).pronunciation_map, U'b');
    Script script({
        {[&] { return dialog.IsShown() && heard_from(kSavePrompt, mark) >= 0; },
         [&] {
             point_at(dialog.entry());
             dialog.entry()->SetInsertionPoint(0);
             clear_sounds();
             sim.Char(WXK_LEFT);
         }},
        // Left at the start: the click, the first character, and the beep once it was heard.
        {[&] { return sounds().size() >= 2; },
         [&] {
             EXPECT_EQ(sounds(), (std::vector<std::string>{"click2", "BEEP"}));
             EXPECT_GE(heard_from(a, mark), 0) << transcript();
             clear_sounds();
             sim.Char(WXK_RIGHT);  // onto b: spoken
             sim.Char(WXK_RIGHT);  // onto the end: silent
             sim.Char(WXK_RIGHT);  // at the end: the beep
         }},
        {[&] { return sounds().size() >= 4; },
         [&] {
             EXPECT_EQ(sounds(), (std::vector<std::string>{"click2", "click2", "click2", "BEEP"}));
             EXPECT_EQ(dialog.entry()->GetInsertionPoint(), 2);
             sim.Char(WXK_BACK);
         }},
        {[&] { return dialog.entry()->GetValue() == "a"; }, [&] { dialog.EndModal(wxID_CANCEL); }},
    });
    dialog.ShowModal();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(sandbox_.wait_heard(b));
}

// Up and Down read the whole field, Left and Right the character reached, in the save and in
// the search dialog; each reading is heard to its end: the click of its key stops speech
// before the reading, never during it.
TEST_F(EntryDialogsTest, TheFieldIsReadToTheEndAfterEachKeysClick) {
    struct Press {
        int key;
        std::string heard;
    };
    auto spoken = [&](char32_t c) { return spoken_char(parts(frame_).pronunciation_map, c); };
    const std::vector<Press> presses = {
        {WXK_DOWN, "game12"},     {WXK_RIGHT, spoken(U'a')}, {WXK_UP, "game12"},
        {WXK_RIGHT, spoken(U'm')}, {WXK_LEFT, spoken(U'a')},  {WXK_DOWN, "game12"},
    };
    auto read_field = [&](wxDialog& dialog, wxTextCtrl* entry, const char* prompt) {
        const size_t mark = sandbox_.heard().size();
        entry->ChangeValue("game12");
        wxUIActionSimulator sim;
        size_t before_key = mark;
        auto press = [&](size_t i) {
            before_key = sandbox_.heard().size();
            sim.Char(presses[i].key);
        };
        std::vector<Script::Step> steps = {
            {[&] { return dialog.IsShown() && heard_from(prompt, mark) >= 0; },
             [&] {
                 point_at(entry);
                 entry->SetInsertionPoint(0);
                 press(0);
             }}};
        for (size_t i = 0; i < presses.size(); ++i) {
            steps.push_back({[&, i] { return heard_from(presses[i].heard, before_key) >= 0; },
                             [&, i] {
                                 EXPECT_TRUE(sandbox_.wait_heard_whole(presses[i].heard, before_key))
                                     << "key " << i << ": " << transcript();
                                 if (i + 1 < presses.size())
                                     press(i + 1);
                                 else
                                     dialog.EndModal(wxID_CANCEL);
                             }});
        }
        Script script(std::move(steps));
        // A reading that never comes ends the dialog: the test fails instead of hanging.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_CANCEL); });
        guard.StartOnce(static_cast<int>(kHangGuard.count()));
        dialog.ShowModal();
        EXPECT_TRUE(script.done()) << "step " << script.next() << ": " << transcript();
    };
    {
        SaveProgramDialog dialog(frame_, frame_->entry_field_host(), sandbox_.programs_dir());
        read_field(dialog, dialog.entry(), kSavePrompt);
    }
    {
        SearchTextDialog dialog(frame_, frame_->entry_field_host());
        read_field(dialog, dialog.entry(), kFindPrompt);
    }
}

TEST_F(EntryDialogsTest, SearchDialogOffersTheLastTextSelectedAndRefusesBlanks) {
    size_t mark = sandbox_.heard().size();
    {
        // The offered text is selected whole: a typed character replaces it.
        SearchTextDialog dialog(frame_, frame_->entry_field_host(), "print");
        long from = -1, to = -1;
        dialog.entry()->GetSelection(&from, &to);
        EXPECT_EQ(from, 0);
        EXPECT_EQ(to, 5);
        wxUIActionSimulator sim;
        Script script({
            {[&] { return dialog.IsShown() && heard_from(kFindPrompt, mark) >= 0; },
             [&] {
                 point_at(dialog.entry());
                 sim.Text("x");
                 sim.Char(WXK_RETURN);
             }},
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
        ASSERT_TRUE(dialog.get_text());
        EXPECT_EQ(*dialog.get_text(), "x");
    }
    mark = sandbox_.heard().size();
    {
        // Spaces alone are refused with the spoken error; the dialog stays open.
        SearchTextDialog dialog(frame_, frame_->entry_field_host());
        wxUIActionSimulator sim;
        Script script({
            {[&] { return dialog.IsShown() && heard_from(kFindPrompt, mark) >= 0; },
             [&] {
                 point_at(dialog.entry());
                 sim.Text("   ");
                 sim.Char(WXK_RETURN);
             }},
            {[&] {
                 return open_box<wxGenericMessageDialog>() &&
                        heard_from("Error. Enter search text. Press Enter.", mark) >= 0;
             },
             [&] {
                 point_at(open_box<wxGenericMessageDialog>());
                 sim.Char(WXK_RETURN);
             }},
            {[&] { return !open_box<wxGenericMessageDialog>(); },
             [&] {
                 EXPECT_TRUE(dialog.IsModal());
                 point_at(dialog.entry());
                 sim.Text(" a b ");
                 sim.Char(WXK_RETURN);
             }},
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK) << transcript();
        ASSERT_TRUE(dialog.get_text());
        EXPECT_EQ(*dialog.get_text(), "a b");
    }
    mark = sandbox_.heard().size();
    {
        SearchTextDialog dialog(frame_, frame_->entry_field_host(), "print");
        wxUIActionSimulator sim;
        Script script({
            {[&] { return dialog.IsShown() && heard_from(kFindPrompt, mark) >= 0; },
             [&] {
                 point_at(dialog.entry());
                 sim.Char(WXK_ESCAPE);
             }},
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
        EXPECT_FALSE(dialog.get_text());
    }
}

// Back on the offered, selected text deletes it whole and says so, though GTK leaves the
// caret at 0 after selecting; the user types the new text into the empty field.
TEST_F(EntryDialogsTest, BackOnTheOfferedSearchTextDeletesIt) {
    const size_t mark = sandbox_.heard().size();
    SearchTextDialog dialog(frame_, frame_->entry_field_host(), "print");
    wxUIActionSimulator sim;
    std::string left;
    // An utterance reaches the transcript once it has ended, so whether it was cut is known
    // before the next key is typed (which may cut what is still being said).
    bool deleted_cut = true;
    Script script({
        {[&] { return dialog.IsShown() && heard_from(kFindPrompt, mark) >= 0; },
         [&] {
             point_at(dialog.entry());
             clear_sounds();
             sim.Char(WXK_BACK);
         }},
        {[&] { return heard_from("Deleted print", mark) >= 0; },
         [&] {
             deleted_cut = sandbox_.heard()[static_cast<size_t>(heard_from("Deleted print", mark))].interrupted;
             left = utf8(dialog.entry()->GetValue());
             sim.Text("x");
             sim.Char(WXK_RETURN);
         }},
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK) << transcript();
    EXPECT_EQ(left, "");
    ASSERT_TRUE(dialog.get_text());
    EXPECT_EQ(*dialog.get_text(), "x");
    // Heard to its end: the key's own click does not cut it.
    EXPECT_FALSE(deleted_cut) << transcript();
    // The key click, and no edge beep.
    const std::vector<std::string> cues = sounds();
    EXPECT_FALSE(cues.empty());
    if (!cues.empty()) EXPECT_EQ(cues.front(), "click2");
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "BEEP"), 0) << transcript();
}

TEST_F(EntryDialogsTest, ADialogClosedBeforeItsPromptSaysNothingAndOpeningOneStartsANewWord) {
    frame_->_set_key_echo_mode(KeyEchoMode::words);
    // A word half typed in the window...
    frame_->_process_char_echo(U'x');
    frame_->_process_char_echo(U'y');
    const size_t mark = sandbox_.heard().size();
    { SearchTextDialog gone(frame_, frame_->entry_field_host()); }
    SaveProgramDialog dialog(frame_, frame_->entry_field_host(), sandbox_.programs_dir());
    // ...is not part of the first word typed in the dialog.
    for (char32_t c : std::u32string(U"ab ")) frame_->entry_field_host().echo_typed_character(c);
    ASSERT_TRUE(sandbox_.wait_heard(kSavePrompt));
    served_then_quiet(frame_, 300ms);
    EXPECT_EQ(heard_from(kFindPrompt, mark), -1) << transcript();
    EXPECT_GE(heard_from("ab", mark), 0) << transcript();
    EXPECT_EQ(heard_from("xyab", mark), -1);
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
