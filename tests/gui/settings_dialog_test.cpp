// The spoken settings dialog over the real main window under Xvfb: Ctrl+P's command opens it
// after its spoken title, the categories and the controls are heard as the keys move, the
// game profile lays its values, Cancel leaves the file as it was, OK saves and applies, a
// changed language gives its notice and is spoken at the next start, the voice test is heard
// with the page's values, and an unusable programs folder keeps the dialog open.
// Keys are typed with wxUIActionSimulator; while the dialog runs modally, the test's steps
// run from a timer inside its event loop.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
// The generic box needs the declarations of the native one first.
#include <wx/generic/msgdlgg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/lang.h"
#include "app/my_frame.h"
#include "app/settings.h"
#include "common/language.h"
#include "common/paths.h"
#include "dialogs/folder_chooser_dialog.h"
#include "dialogs/settings_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SettingsDialogTest : public ::testing::Test {
protected:
    void open(const std::string& language = "en") {
        sandbox_.write_settings({{"language", language}});
        set_language(language);
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        ASSERT_TRUE(pump_until([&] { return frame_->IsShownOnScreen(); }));
        ASSERT_TRUE(pump_until([&] { return transcript().find(_("Ready")) != std::string::npos; }))
            << transcript();
    }
    void TearDown() override {
        close_main_window(frame_);
        set_language("en");
    }
    std::filesystem::path settings_path() const {
        return std::filesystem::path(sandbox_.config_dir()) / SETTINGS_FILE_NAME;
    }
    SettingsDialog* dialog() const { return open_box<SettingsDialog>(); }
    // The condition: `text` heard as a whole utterance after the mark.
    std::function<bool()> heard(const std::string& text) {
        return [this, text] { return sandbox_.find(text, mark_) >= 0; };
    }
    // Without a window manager the keyboard follows the pointer: it rests on the window. (No
    // pumping here: the steps run from a timer inside the modal loops.)
    static void rest_pointer_on(wxWindow* window) {
        wxUIActionSimulator().MouseMove(window->GetScreenRect().GetPosition() + wxPoint(20, 20));
    }
    // The step that opens the dialog, and the one that waits for its first announcement.
    Script::Step open_settings() {
        return {[] { return true; }, [this] {
                    mark_ = sandbox_.heard().size();
                    frame_->commands().run(CommandId::settings);
                }};
    }
    Script::Step opened() {
        return {[this] { return dialog() && sandbox_.find("Categories: General", mark_) >= 0; },
                [this] {
                    rest_pointer_on(dialog());
                    // The title came first.
                    EXPECT_LT(sandbox_.find("Settings", mark_), sandbox_.find("Categories: General", mark_));
                }};
    }
    // A key typed into the dialog; what it makes heard is looked for after it.
    std::function<void()> press(int code, int modifiers = wxMOD_NONE) {
        return [this, code, modifiers] {
            mark_ = sandbox_.heard().size();
            wxUIActionSimulator().Char(code, modifiers);
        };
    }
    // OK as its button's click.
    std::function<void()> click_ok() {
        return [this] {
            mark_ = sandbox_.heard().size();
            wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
            wxWindow* ok = dialog()->FindWindow(wxID_OK);
            click.SetEventObject(ok);
            ok->GetEventHandler()->ProcessEvent(click);
        };
    }
    std::string transcript() const { return sandbox_.transcript(); }
    // Runs the steps inside the dialog's modal loop (the first one opens it) to their end.
    void run(std::vector<Script::Step> inside) {
        // A step that never comes would leave the dialog's modal loop running: the guard ends
        // it, so the test fails instead of hanging.
        wxTimer guard;
        guard.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* modal = dynamic_cast<wxDialog*>(window); modal && modal->IsModal())
                    modal->EndModal(wxID_CANCEL);
        });
        // Periodic: a dialog opened inside another one is ended first, the outer one next time.
        guard.Start(static_cast<int>(kHangGuard.count()));
        Script opener({open_settings()});
        inside.insert(inside.begin(), opened());
        Script script(std::move(inside));
        ASSERT_TRUE(pump_until([&] { return script.done(); })) << "step " << script.next() << ": " << transcript();
    }
    static Script::Step step(std::function<bool()> ready, std::function<void()> act) {
        return {std::move(ready), std::move(act)};
    }
    static std::function<bool()> now() {
        return [] { return true; };
    }
    // Into the Voice page and on to the pitch slider, heard step by step; `then` follows.
    std::vector<Script::Step> to_the_pitch_slider(std::vector<Script::Step> then) {
        std::vector<Script::Step> steps = {
            step(now(), press(WXK_DOWN)),
            step(heard("Voice"), press(WXK_RETURN)),
            step(heard("Enable TTS: checked"), press(WXK_TAB)),
            // No voice stored: the choice has no selection.
            step(heard("Voice: "), press(WXK_TAB)),
        };
        steps.insert(steps.end(), then.begin(), then.end());
        return steps;
    }

    // Into the Storage page and on to "Select folder...", heard step by step, where `at_button`
    // acts; the field holds `folder`.
    std::vector<Script::Step> to_the_folder_button(const std::string& folder,
                                                   std::function<void()> at_button) {
        return {
            step(now(), press(WXK_DOWN)),
            step(heard("Voice"), press(WXK_DOWN)),
            step(heard("Sounds"), press(WXK_DOWN)),
            step(heard("Storage"), press(WXK_RETURN)),
            step(heard("Folder with saved programs: " + folder), press(WXK_TAB)),
            step(heard("Select folder..."), std::move(at_button)),
        };
    }

    // The folder chooser is up: its title heard after the mark, then its first row.
    std::function<bool()> chooser_shows(const std::string& first_row) {
        return [this, first_row] {
            const int title = sandbox_.find("Select programs folder", mark_);
            return open_box<AccessibleDirDialog>() && title >= 0 && sandbox_.find(first_row, title) >= 0;
        };
    }
    // The keyboard has followed the pointer into the folder chooser.
    static bool keyboard_in_chooser() {
        return wxWindow::FindFocus() &&
               wxGetTopLevelParent(wxWindow::FindFocus()) == open_box<AccessibleDirDialog>();
    }

    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
    size_t mark_ = 0;
};

TEST_F(SettingsDialogTest, CategoriesControlsAndThePitchSliderAreHeard) {
    open();
    run(to_the_pitch_slider({
        step(heard("Voice pitch: 50"), press(WXK_RIGHT)),
        step(heard("55"), press(WXK_RIGHT)),
        step(heard("60"), press(WXK_RIGHT)),
        step(heard("65"), press(WXK_RIGHT)),
        step(heard("70"), press(WXK_RIGHT)),
        step(heard("75"), press(WXK_ESCAPE)),
        step([this] { return dialog() == nullptr; }, [] {}),
    }));
    mark_ = 0;
    EXPECT_TRUE(pump_until(heard("Cancelled"))) << transcript();
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    EXPECT_LT(sandbox_.find("Cancelled"), sandbox_.find("Interactive mode", sandbox_.find("Cancelled")));
}

TEST_F(SettingsDialogTest, TheGameProfileSetsItsValuesAndOkSavesThem) {
    open();
    std::vector<Script::Step> steps;
    steps.push_back(step(now(), press(WXK_DOWN)));
    for (const char* category : {"Voice", "Sounds", "Storage", "Program start"})
        steps.push_back(step(heard(category), press(WXK_DOWN)));
    steps.push_back(step(heard("Profile"), press(WXK_RETURN)));
    steps.push_back(step(heard("Profiles: Programmer profile"), press(WXK_DOWN)));
    steps.push_back(step(heard("Game profile"), press(WXK_TAB)));
    steps.push_back(step(heard("Activate selected profile"), press(' ')));
    steps.push_back(step(heard("Game profile set."), [this] {
        const SettingsForm& form = dialog()->form();
        EXPECT_EQ(form.get(setting::startup_action), "catalog");
        EXPECT_EQ(form.get(setting::after_run_action), "startup_screen");
        EXPECT_TRUE(form.get(setting::run_after_open_from_catalog));
        EXPECT_TRUE(form.get(setting::suppress_load_errors_after_loading));
        EXPECT_FALSE(form.get(setting::announce_running_on_start));
        auto* startup = dynamic_cast<wxChoice*>(dialog()->control_for("startupaction"));
        ASSERT_NE(startup, nullptr);
        EXPECT_EQ(startup->GetStringSelection().utf8_string(), "Program catalog");
        // Laid without change speech: the notice is all that was heard.
        EXPECT_EQ(sandbox_.find("Program catalog", mark_), -1) << transcript();
    }));
    steps.push_back(step(now(), click_ok()));
    steps.push_back(step([this] { return dialog() == nullptr; }, [] {}));
    run(std::move(steps));
    mark_ = 0;
    EXPECT_TRUE(pump_until(heard("Settings saved."))) << transcript();
    EXPECT_TRUE(pump_until(heard("Interactive mode"))) << transcript();
    const auto saved = nlohmann::json::parse(file_bytes(settings_path()));
    EXPECT_EQ(saved["startupaction"], "catalog");
    EXPECT_EQ(saved["after_run_action"], "startup_screen");
    EXPECT_EQ(saved["run_after_open_from_catalog"], true);
    EXPECT_EQ(saved["announce_running_on_start"], false);
    EXPECT_EQ(saved["language"], "en");
    EXPECT_EQ(frame_->services().settings()["startupaction"], "catalog");
}

TEST_F(SettingsDialogTest, CancelChangesNothing) {
    open();
    const std::string before = file_bytes(settings_path());
    const Settings settings_before = frame_->services().settings();
    run({
        step(now(), press(WXK_RETURN)),
        step(heard("Check updates after startup: not checked"), press(' ')),
        step(heard("checked"), press(WXK_ESCAPE)),
        step([this] { return dialog() == nullptr; }, [] {}),
    });
    mark_ = 0;
    EXPECT_TRUE(pump_until(heard("Cancelled"))) << transcript();
    EXPECT_EQ(file_bytes(settings_path()), before);
    EXPECT_EQ(frame_->services().settings(), settings_before);
}

TEST_F(SettingsDialogTest, AChangedLanguageGivesItsNoticeAndTheNextStartSpeaksIt) {
    open("en");
    run({
        step(now(), press(WXK_RETURN)),
        step(heard("Check updates after startup: not checked"), press(WXK_TAB)),
        step(heard("Application language: English"), press(WXK_UP)),
        step(heard("Čeština"), click_ok()),
        step(heard("Information: Language changed. Changes will take effect after restarting the "
                   "application. Press Enter."),
             [] {}),
        step([] { return open_box<wxGenericMessageDialog>() != nullptr; },
             [this] {
                 // The dialog waits for the notice to be answered.
                 EXPECT_NE(dialog(), nullptr);
                 rest_pointer_on(open_box<wxGenericMessageDialog>());
             }),
        step(now(), press(WXK_RETURN)),
        step([this] { return dialog() == nullptr; }, [] {}),
    });
    mark_ = 0;
    EXPECT_TRUE(pump_until(heard("Settings saved."))) << transcript();
    EXPECT_EQ(nlohmann::json::parse(file_bytes(settings_path()))["language"], "cs");
    // The interface keeps its language until the next start.
    EXPECT_EQ(get_language(), "en");

    frame_->Close(true);
    frame_ = nullptr;
    wait_windows_gone();
    mark_ = sandbox_.heard().size();
    set_language(read_saved_language(sandbox_.config_dir()));
    frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
    EXPECT_TRUE(pump_until([&] { return transcript().find("Připraven") != std::string::npos; })) << transcript();
}

TEST_F(SettingsDialogTest, TheVoiceTestIsHeardWithTheNewRate) {
    open();
    run(to_the_pitch_slider({
        step(heard("Voice pitch: 50"), press(WXK_TAB)),
        step(heard("Voice rate: 50"), press(WXK_RIGHT)),
        step(heard("55"), press(WXK_RIGHT)),
        step(heard("60"), press(WXK_TAB)),
        step(heard("Voice volume: 100"), press(WXK_TAB)),
        step(heard("Voice test"), press(' ')),
        step(heard("This is the test of voice settings."), press(WXK_ESCAPE)),
        step([this] { return dialog() == nullptr; }, [] {}),
    }));
    // The sentence was spoken at the page's rate (12 on the scale of 0 to 20 is +2), and the
    // saved voice was in force again afterwards.
    std::ifstream in(sandbox_.transcript_path());
    std::string line;
    std::vector<int> rates;
    int test_rate = -100;
    while (std::getline(in, line)) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_discarded()) continue;
        if (entry.value("spoken", "") == "This is the test of voice settings.") test_rate = entry.value("rate", -100);
        else if (test_rate != -100) rates.push_back(entry.value("rate", -100));
    }
    EXPECT_EQ(test_rate, 2);
    mark_ = 0;
    ASSERT_TRUE(pump_until(heard("Cancelled"))) << transcript();
    for (int rate : rates) EXPECT_EQ(rate, 0);
}

TEST_F(SettingsDialogTest, AnUnusableProgramsFolderKeepsTheDialogOpen) {
    open();
    const std::string before = file_bytes(settings_path());
    run({
        step(now(), [this] {
                 auto* field = dynamic_cast<wxTextCtrl*>(dialog()->control_for("programs_folder"));
                 ASSERT_NE(field, nullptr);
                 field->ChangeValue("relative/folder");
             }),
        step(now(), click_ok()),
        step([] { return open_box<wxGenericMessageDialog>() != nullptr; },
             [this] {
                 EXPECT_GE(sandbox_.find("Error. The folder for saved programs must be a full path: "
                                         "relative/folder. Press Enter.", mark_), 0) << transcript();
                 rest_pointer_on(open_box<wxGenericMessageDialog>());
             }),
        step(now(), press(WXK_RETURN)),
        // Still open, the field focused and heard.
        step(heard("Folder with saved programs: relative/folder"),
             [this] { EXPECT_NE(dialog(), nullptr); }),
        step(now(), press(WXK_ESCAPE)),
        step([this] { return dialog() == nullptr; }, [] {}),
    });
    EXPECT_EQ(file_bytes(settings_path()), before);
}

// The folder chooser as the user meets it: Storage, "Select folder...", the sub-folders heard in
// their order as the arrows move, the boundary tone at the last row, an empty folder opened
// and chosen; the settings field then holds the chosen folder.
TEST_F(SettingsDialogTest, TheFolderChooserIsHeardRowByRowAndItsChoiceFillsTheField) {
    const std::filesystem::path programs = sandbox_.programs_dir();
    for (const char* name : {"b", "Ábc", "_x", "1a"}) std::filesystem::create_directories(programs / name);
    std::ofstream(programs / "notes.txt") << "not a folder";
    open();
    std::unique_ptr<Script> inside_chooser;
    std::vector<Script::Step> steps = to_the_folder_button(programs.string(),
             [&] {
                 // The chooser's own steps run from their own timer inside its modal loop.
                 inside_chooser = std::make_unique<Script>(std::vector<Script::Step>{
                     // The title, then the first row: its selection speech made while the
                     // chooser was built may have been cut off by the title.
                     step(chooser_shows("1a"),
                          [&] {
                              rest_pointer_on(open_box<AccessibleDirDialog>());
                              // Folders only, by their lower-case character codes.
                              wxListCtrl* list = open_box<AccessibleDirDialog>()->folder_list();
                              std::vector<std::string> rows;
                              for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i).utf8_string());
                              EXPECT_EQ(rows, (std::vector<std::string>{"1a", "_x", "b", "Ábc"}));
                          }),
                     step(keyboard_in_chooser, press(WXK_DOWN)),
                     step(heard("_x"), press(WXK_DOWN)),
                     step(heard("b"), press(WXK_DOWN)),
                     step(heard("Ábc"), press(WXK_DOWN)),
                     // The last row: the tone, and the row said again after it.
                     step(heard("Ábc"), press(WXK_RETURN)),
                     step(heard("Opened Ábc"), [] {}),
                     step(heard("Empty folder"), press(WXK_TAB)),
                     step(heard("Select this folder"), press(' ')),
                 });
                 mark_ = sandbox_.heard().size();
                 wxUIActionSimulator().Char(' ');
             });
    steps.insert(steps.end(), {
        step([&] { return inside_chooser->done() && !open_box<AccessibleDirDialog>(); },
             [&] {
                 auto* field = dynamic_cast<wxTextCtrl*>(dialog()->control_for("programs_folder"));
                 ASSERT_NE(field, nullptr);
                 EXPECT_EQ(field->GetValue().utf8_string(), (programs / "Ábc").string());
             }),
        step(heard("Folder with saved programs: " + (programs / "Ábc").string()), press(WXK_ESCAPE)),
        step([this] { return dialog() == nullptr; }, [] {}),
    });
    run(std::move(steps));
}

// Escape in the folder chooser: "Cancelled" is heard to its end, though the keyboard comes
// back to the settings dialog only after it was asked for (as when a window manager activates
// the dialog once the chooser has gone), and the focus that GTK then reports on "Select
// folder..." is not announced over it; the dialog goes on from the button.
TEST_F(SettingsDialogTest, EscapeInTheFolderChooserIsHeardAsCancelledToItsEnd) {
    std::filesystem::create_directories(std::filesystem::path(sandbox_.programs_dir()) / "a");
    open();
    // A point of the screen outside every window: the keyboard goes nowhere while the pointer
    // rests there.
    const wxPoint nowhere(wxGetDisplaySize().x - 2, wxGetDisplaySize().y - 2);
    std::unique_ptr<Script> inside_chooser;
    std::vector<Script::Step> steps = to_the_folder_button(sandbox_.programs_dir(),
             [&] {
                 inside_chooser = std::make_unique<Script>(std::vector<Script::Step>{
                     step(chooser_shows("a"), [&] { rest_pointer_on(open_box<AccessibleDirDialog>()); }),
                     step(keyboard_in_chooser,
                          [&] {
                              for (wxWindow* window : wxTopLevelWindows)
                                  ASSERT_FALSE(window->IsShown() && window->GetScreenRect().Contains(nowhere));
                              mark_ = sandbox_.heard().size();
                              wxUIActionSimulator().Char(WXK_ESCAPE);
                              wxUIActionSimulator().MouseMove(nowhere);
                          }),
                 });
                 wxUIActionSimulator().Char(' ');
             });
    steps.insert(steps.end(), {
        // "Cancelled" is being said: the keyboard comes back to the dialog.
        step([&] { return inside_chooser->done() && !open_box<AccessibleDirDialog>(); },
             [&] { rest_pointer_on(dialog()); }),
        step(heard("Cancelled"),
             [&] {
                 EXPECT_TRUE(sandbox_.wait_heard_whole("Cancelled", mark_)) << transcript();
                 // Nor is the late focus said after it: the button was announced by it.
                 served_then_quiet(frame_, 300ms);
                 EXPECT_EQ(sandbox_.find("Select folder...", sandbox_.find("Cancelled", mark_)), -1)
                     << transcript();
                 mark_ = sandbox_.heard().size();
                 wxUIActionSimulator().Char(WXK_TAB, wxMOD_SHIFT);
             }),
        step(heard("Folder with saved programs: " + sandbox_.programs_dir()), press(WXK_ESCAPE)),
        step([this] { return dialog() == nullptr; }, [] {}),
    });
    run(std::move(steps));
}

// The chooser with a mount table of its own: a typed file path is refused with its message and
// tone, Backspace at a drive's root shows the drive list (only the file systems that hold
// files, by their labels), and Backspace there goes nowhere and gives the tone.
TEST_F(SettingsDialogTest, TheFolderChooserRefusesAFileAndShowsTheDrivesAboveARoot) {
    const std::filesystem::path stick = std::filesystem::path(sandbox_.programs_dir()) / "stick";
    std::filesystem::create_directories(stick / "games");
    std::ofstream(stick / "notes.txt") << "not a folder";
    open();
    DriveSource drives;
    const std::string table = "proc /proc proc rw 0 0\n"
                              "/dev/sda2 / ext4 rw 0 0\n"
                              "tmpfs /run tmpfs rw 0 0\n"
                              "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                              "/dev/sdb1 " + stick.string() + " vfat rw 0 0\n";
    drives.read_mount_table = [table] { return table; };
    drives.label_of = [](const std::string& device) { return device == "/dev/sdb1" ? "DATA" : ""; };
    SoundQueue sounds;
    auto tones = [&sounds] {
        std::vector<double> frequencies;
        while (auto request = sounds.get(std::chrono::duration<double>(0))) {
            if (request->kind == SoundKind::SOUND) frequencies.push_back(request->tone.frequencies.at(0));
            sounds.task_done();
        }
        return frequencies;
    };
    AccessibleDirDialog chooser(frame_, "Select programs folder", stick.string(), &frame_->services().tts_queue(),
                                frame_->services().tts_interrupt_event(), &sounds, drives);
    auto rows = [&chooser] {
        std::vector<std::string> all;
        for (int i = 0; i < chooser.folder_list()->GetItemCount(); ++i)
            all.push_back(chooser.folder_list()->GetItemText(i).utf8_string());
        return all;
    };
    wxTimer guard;
    guard.Bind(wxEVT_TIMER, [&chooser](wxTimerEvent&) { chooser.EndModal(wxID_CANCEL); });
    guard.StartOnce(static_cast<int>(kHangGuard.count()));
    mark_ = sandbox_.heard().size();
    Script script({
        step([&] { return chooser.IsModal(); },
             [&] {
                 rest_pointer_on(&chooser);
                 chooser.announce_and_select_first_item();
             }),
        step(heard("games"),
             [&] {
                 chooser.path_field()->SetFocus();
                 chooser.path_field()->ChangeValue(wxString::FromUTF8((stick / "notes.txt").string()));
                 tones();
             }),
        step(now(), press(WXK_RETURN)),
        step(heard("Path does not exist or is not a folder."),
             [&] {
                 EXPECT_EQ(chooser.get_path(), stick.string());
                 EXPECT_EQ(tones(), std::vector<double>{800.0});
                 chooser.folder_list()->SetFocus();
             }),
        step(heard("games"), press(WXK_BACK)),
        step(heard("Drives"),
             [&] {
                 EXPECT_EQ(rows(), (std::vector<std::string>{"/ (Local Disk)", stick.string() + " (DATA)"}));
                 EXPECT_EQ(chooser.path_field()->GetValue().utf8_string(), "This PC (Drives)");
                 EXPECT_EQ(chooser.get_path(), "");
             }),
        step(heard("/ (Local Disk)"), press(WXK_BACK)),
        step([&] { return !tones().empty(); }, press(WXK_ESCAPE)),
    });
    EXPECT_EQ(chooser.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(script.done()) << "step " << script.next() << ": " << transcript();
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
