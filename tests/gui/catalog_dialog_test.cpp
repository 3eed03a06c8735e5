// The catalogue browser under Xvfb with a catalogue handed to it by the test: what is listed
// and heard after a load, the new-program notice, failures, and the keys of the list. The
// dialog's speech goes to a speech queue that the test serves itself, so the order of what
// the user would hear is read straight from the requests.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <atomic>
#include <stdexcept>

#include "common/collation.h"
#include "common/gui_post.h"
#include "dialogs/program_database_dialog.h"
#include "gui_test_support.h"
#include "viewer_speech_support.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

// The dialog's services: what it says (immediate speech and the queue's requests, in the
// order they are made), its settings and how often they were saved.
class FakeServices : public DialogServices {
public:
    void speak(const std::optional<std::string>& text) override {
        if (text && !text->empty()) speech_.record(*text);
    }
    void announce(const std::string& text, double) override {
        speech_.record("announce: " + text);
    }
    Settings& settings() override { return settings_; }
    bool save_settings() override {
        ++saves;
        return true;
    }
    void apply_settings() override {}
    std::string language() const override { return "en"; }
    SpeechQueue* owner_tts_queue() override { return &speech_.queue; }
    Event* owner_tts_interrupt_event() override { return &interrupt_; }

    std::vector<std::string> said() const { return speech_.said(); }
    // Index of the first utterance equal to `text` from `from` on; -1 when none.
    int find(const std::string& text, size_t from = 0) const { return speech_.find(text, from); }
    std::string transcript() const { return speech_.transcript(); }

    Settings settings_ = Settings::object();
    int saves = 0;
    Event interrupt_;

private:
    ServedSpeech speech_;
};

const char* const kCatalog = R"([
  {"name": "Šibenice", "author": "Eva", "year": 1993, "url": "sibenice.bas"},
  {"name": "Hangman", "author": "", "year": 0, "file": "hangman.bas", "instructions": " hangman.txt "},
  {"name": "Cibule", "author": "Jan", "year": "1991", "url": "cibule.txt", "instructions": "   "},
  {"name": "Čáp", "author": "Jan", "url": "cap.bas"}
])";

class CatalogDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order of the cases is Czech, under the locale the test runs in, whichever it
        // is (CTest runs the order test again under an English and under a Czech locale).
        init_czech_locale_for_sort();
        set_language("en");
    }
    void TearDown() override { wait_windows_gone(); }

    // Builds the dialog over no window and runs it modally from a posted call; the steps of
    // `script` drive it from inside its modal loop.
    // With `keep` the dialog is left to the test to destroy, as an opener that still holds
    // it when the dialog's own posted calls come in.
    void run(ProgramDatabaseDialog::Hooks hooks, bool keep = false) {
        dialog_ = new ProgramDatabaseDialog(nullptr, "Program catalog", services_, sounds_,
                                            std::move(hooks));
        post_to_gui([this, keep] {
            result_ = dialog_->ShowModal();
            record_ = dialog_->selected_record();
            if (keep) return;
            dialog_->Destroy();
            dialog_ = nullptr;
        });
    }
    static ProgramDatabaseDialog::Hooks serving(std::string body) {
        ProgramDatabaseDialog::Hooks hooks;
        hooks.fetch_catalog = [body] { return body; };
        return hooks;
    }
    // Keys go to the window under the pointer when there is no window manager.
    void point_at_dialog() {
        wxUIActionSimulator sim;
        sim.MouseMove(dialog_->file_list()->GetScreenRect().GetPosition() + wxPoint(60, 40));
    }
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return services_.find(text, mark_) >= 0; };
    }
    std::function<void()> press(int code, int modifiers = wxMOD_NONE) {
        return [this, code, modifiers] {
            mark_ = services_.said().size();
            point_at_dialog();
            wxUIActionSimulator().Char(code, modifiers);
        };
    }
    bool finished() const { return result_ != -1 && dialog_ == nullptr; }
    std::vector<std::string> rows(int column) const {
        std::vector<std::string> texts;
        for (int i = 0; i < dialog_->file_list()->GetItemCount(); ++i)
            texts.push_back(dialog_->file_list()->GetItemText(i, column).utf8_string());
        return texts;
    }
    // The tones played so far, by their first frequency.
    std::vector<double> tones() {
        std::vector<double> found;
        while (auto request = sounds_.get_nowait())
            if (request->kind == SoundKind::SOUND) found.push_back(request->tone.frequencies.at(0));
        return found;
    }
    std::string status() const { return dialog_->status_label()->GetLabel().utf8_string(); }

    FakeServices services_;
    SoundQueue sounds_;
    ProgramDatabaseDialog* dialog_ = nullptr;
    int result_ = -1;
    std::optional<CatalogRecord> record_;
    size_t mark_ = 0;
};

TEST_F(CatalogDialogTest, ListsInCzechOrderThenSpeaksTheTitleAndTheFirstRecord) {
    run(serving(kCatalog));
    Script script({
        {heard("Cibule, Jan, 1991"), [&] {
             EXPECT_EQ(rows(0), (std::vector<std::string>{"Cibule", "Čáp", "Hangman", "Šibenice"}));
             EXPECT_EQ(rows(1), (std::vector<std::string>{"Jan", "Jan", "", "Eva"}));
             EXPECT_EQ(rows(2), (std::vector<std::string>{"1991", "", "unknown", "1993"}));
             // The title first, then the record, and the record once only.
             const int title = services_.find("blocking: Program catalog");
             EXPECT_GE(title, 0);
             EXPECT_GT(services_.find("Cibule, Jan, 1991"), title);
             // Instructions of blanks only give no hint.
             EXPECT_EQ(status(), "");
         }},
        {[] { return true; }, press(WXK_DOWN)},
        {heard("Čáp, Jan, "), press(WXK_DOWN)},
        {heard("Hangman, , unknown. Press F2 for instructions"),
         [&] { EXPECT_EQ(status(), "Press F2 for instructions"); }},
        {[] { return true; }, press(WXK_DOWN)},
        {heard("Šibenice, Eva, 1993"), [&] { EXPECT_EQ(status(), ""); }},
        // Down on the last row: the boundary tone, then the record again, and no move.
        {[&] { tones(); return true; }, press(WXK_DOWN)},
        {heard("Šibenice, Eva, 1993"), [&] {
             EXPECT_EQ(tones(), (std::vector<double>{800.0}));
             EXPECT_EQ(dialog_->file_list()->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 3);
         }},
        {[] { return true; }, press(WXK_RETURN)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << "step " << script.next() << ": "
                                                        << services_.transcript();
    EXPECT_EQ(result_, wxID_OK);
    ASSERT_TRUE(record_);
    EXPECT_EQ(record_->name, "Šibenice");
    EXPECT_EQ(record_->url, "sibenice.bas");
}

TEST_F(CatalogDialogTest, AnEmptyCatalogueIsSaidAndTheDialogStaysOpen) {
    for (const char* body : {"[]", R"({"name": "A", "url": "a"})", "7"}) {
        SCOPED_TRACE(body);
        result_ = -1;
        mark_ = services_.said().size();
        run(serving(body));
        Script script({
            {heard("Catalog is empty"), [&] { EXPECT_EQ(dialog_->file_list()->GetItemCount(), 0); }},
            {[] { return true; }, press(WXK_DOWN)},
            // Down in the empty list is the last row: the boundary tone, nothing said.
            {[&] { return !tones().empty(); }, press(WXK_RETURN)},
            {[] { return true; }, press(WXK_ESCAPE)},
        });
        ASSERT_TRUE(pump_until([&] { return finished(); })) << services_.transcript();
        EXPECT_EQ(result_, wxID_CANCEL);
        EXPECT_FALSE(record_);
        EXPECT_EQ(services_.find("blocking: Program catalog", mark_), -1) << services_.transcript();
        // Nothing was loaded that could be remembered.
        EXPECT_EQ(services_.saves, 0);
        EXPECT_FALSE(services_.settings_.contains("catalog_last_seen_ids"));
    }
}

// The error box of a failed load, and the box of the new-program notice.
wxGenericMessageDialog* open_box() { return gui_test::open_box<wxGenericMessageDialog>(); }

TEST_F(CatalogDialogTest, AFailedLoadIsReportedThenTheEmptyCatalogueAndNothingIsStored) {
    services_.settings_["catalog_last_seen_ids"] = {"hra.bas"};
    ProgramDatabaseDialog::Hooks hooks;
    hooks.fetch_catalog = []() -> std::string { throw std::runtime_error("HTTP 404 Not Found"); };
    run(std::move(hooks));
    Script script({
        {heard("blocking: Error. Error loading the catalog: HTTP 404 Not Found. Press Enter."),
         [] {}},
        {[] { return open_box() != nullptr; }, [&] {
             // The empty list is said only once the box has been answered.
             EXPECT_EQ(services_.find("Catalog is empty"), -1);
             open_box()->EndModal(wxID_OK);
         }},
        {heard("Catalog is empty"), [&] { dialog_->Close(); }},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << services_.transcript();
    // Closing the window asks the application to close.
    EXPECT_EQ(result_, wxID_ABORT);
    EXPECT_EQ(services_.settings_["catalog_last_seen_ids"], Settings::parse(R"(["hra.bas"])"));
    EXPECT_EQ(services_.saves, 0);
}

TEST_F(CatalogDialogTest, NewProgramsAreAnnouncedInTheirBoxBeforeTheTitle) {
    services_.settings_["catalog_last_seen_ids"] = {"sibenice.bas", "gone.bas"};
    run(serving(kCatalog));
    std::string box_text, box_title;
    const std::string message =
        "3 new programs were added to the catalog: Cibule, Čáp and Hangman.";
    Script script({
        {[] { return open_box() != nullptr; }, [&] {
             box_text = open_box()->GetMessage().utf8_string();
             box_title = open_box()->GetTitle().utf8_string();
             EXPECT_EQ(services_.find("blocking: Program catalog"), -1);
             open_box()->EndModal(wxID_OK);
         }},
        {heard("Cibule, Jan, 1991"), press(WXK_ESCAPE)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << services_.transcript();
    EXPECT_EQ(box_text, message);
    EXPECT_EQ(box_title, "Program catalog");
    const int notice = services_.find(message + " Press Enter.");
    ASSERT_GE(notice, 0) << services_.transcript();
    EXPECT_GT(services_.find("blocking: Program catalog"), notice);
    EXPECT_EQ(services_.settings_["catalog_last_seen_ids"],
              Settings::parse(R"(["cap.bas", "cibule.txt", "hangman.bas", "sibenice.bas"])"));
    EXPECT_EQ(services_.saves, 1);
}

TEST_F(CatalogDialogTest, F2ShowsTheTrimmedInstructionsThenTheCatalogueIsHeardAgain) {
    std::vector<std::pair<std::string, std::string>> shown;
    ProgramDatabaseDialog::Hooks hooks = serving(kCatalog);
    hooks.show_instructions = [&](wxWindow* owner, const std::string& address,
                                  const std::string& title) {
        EXPECT_EQ(owner, dialog_);
        shown.emplace_back(address, title);
    };
    run(std::move(hooks));
    Script script({
        // Instructions of blanks only: F2 opens nothing.
        {heard("Cibule, Jan, 1991"), press(WXK_F2)},
        {[] { return true; }, press(WXK_DOWN)},
        {heard("Čáp, Jan, "), press(WXK_DOWN)},
        {heard("Hangman, , unknown. Press F2 for instructions"), [&] {
             EXPECT_TRUE(shown.empty());
             press(WXK_F2)();
         }},
        {heard("blocking: Program catalog"), [] {}},
        {heard("Hangman, , unknown. Press F2 for instructions"), press(WXK_ESCAPE)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << services_.transcript();
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"hangman.txt", "Hangman"}}));
}

TEST_F(CatalogDialogTest, CtrlMOpensTheApplicationMenuOverTheCatalogue) {
    std::vector<bool> answers = {false, true};
    ProgramDatabaseDialog::Hooks hooks = serving(kCatalog);
    hooks.open_application_menu = [&] {
        const bool chosen = answers.front();
        answers.erase(answers.begin());
        return chosen;
    };
    run(std::move(hooks));
    Script script({
        {heard("Cibule, Jan, 1991"), press('M', wxMOD_CONTROL)},
        // Nothing chosen: the title and the record without its hint.
        {heard("Program catalog. Cibule, Jan, 1991"), press('M', wxMOD_CONTROL)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); })) << services_.transcript();
    // A command chosen there ends the catalogue without a choice.
    EXPECT_EQ(result_, wxID_CANCEL);
    EXPECT_FALSE(record_);
    EXPECT_TRUE(answers.empty());
}

// A fetch that answers only once the test releases it.
struct HeldFetch {
    std::shared_ptr<Event> release = std::make_shared<Event>();
    std::shared_ptr<std::atomic<bool>> fetched = std::make_shared<std::atomic<bool>>(false);
    ProgramDatabaseDialog::Hooks hooks() const {
        ProgramDatabaseDialog::Hooks hooks;
        hooks.fetch_catalog = [release = release, fetched = fetched] {
            release->wait(kHangGuard);
            *fetched = true;
            return std::string(kCatalog);
        };
        return hooks;
    }
    // Lets the fetch answer and gives its result time to arrive.
    void release_and_wait() const {
        release->set();
        ASSERT_TRUE(pump_until([&] { return fetched->load(); }));
        // Then a while for what must not follow: the result reaches the GUI thread by a
        // posted call, so the quiet wait starts after the GUI thread's next turn.
        wait_gui_turn();
        pump_for(300ms);
    }
};

TEST_F(CatalogDialogTest, ALoadThatEndsAfterTheDialogHasGoneDoesNothing) {
    HeldFetch held;
    run(held.hooks());
    Script script({
        {[&] { return dialog_ && dialog_->IsModal(); }, press(WXK_ESCAPE)},
    });
    ASSERT_TRUE(pump_until([&] { return finished(); }));
    EXPECT_EQ(result_, wxID_CANCEL);
    held.release_and_wait();
    EXPECT_EQ(services_.find("blocking: Program catalog"), -1) << services_.transcript();
    EXPECT_EQ(services_.saves, 0);
}

TEST_F(CatalogDialogTest, EndedForAnUpdateTheLoadStaysQuiet) {
    HeldFetch held;
    run(held.hooks(), /*keep=*/true);
    Script script({
        {[&] { return dialog_ && dialog_->IsModal(); }, [&] { dialog_->end_for_update(); }},
    });
    ASSERT_TRUE(pump_until([&] { return result_ != -1; }));
    EXPECT_EQ(result_, wxID_CANCEL);
    EXPECT_TRUE(dialog_->cancelled());
    // The load's result arrives while the opener still holds the dialog.
    held.release_and_wait();
    EXPECT_FALSE(dialog_->loaded());
    EXPECT_EQ(services_.find("blocking: Program catalog"), -1) << services_.transcript();
    EXPECT_EQ(services_.find("Catalog is empty"), -1);
    EXPECT_EQ(services_.saves, 0);
    dialog_->Destroy();
    dialog_ = nullptr;
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
