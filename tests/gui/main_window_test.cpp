// The real main window under Xvfb: its text areas and menus in each interface language,
// notices shown and spoken, commands still to come, the error box, and closing.
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "app/my_frame.h"
#include "audio/speech_worker.h"
#include "basic/memory_map.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "common/paths.h"
#include "dialogs/error_box.h"
#include "dialogs/settings_dialog.h"
#include "gui_test_support.h"
#include "main_window_fixture.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {
namespace {

using namespace gui_test;

// Builds a main window in one language and closes it at the end of the test.
class MainWindowTest : public ::testing::Test {
protected:
    void open(const std::string& lang) {
        set_language(lang);
        frame_ = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        watch_prompts(frame_);
        // The start-up announcement of interactive mode is over before a test speaks.
        wait_started(sandbox_, frame_);
    }
    void TearDown() override {
        if (frame_) close();
        set_language("en");
    }
    // Closes through the close handler; returns the shutdown steps, read before the
    // toolkit deletes the window at idle time.
    std::vector<std::string> close() {
        frame_->Close(true);
        std::vector<std::string> steps = frame_->shutdown_steps();
        frame_ = nullptr;
        wait_windows_gone();
        return steps;
    }
    Sandbox sandbox_;
    MyFrame* frame_ = nullptr;
};

// The six menu titles and some items in each interface language. The shortcut after the
// tab is never translated.
struct MenuCase {
    const char* lang;
    const char* title;
    std::array<const char*, 6> menus;
    const char* open_item;
    const char* exit_item;
    const char* interactive_item;
    const char* about_item;
};

const MenuCase kMenuCases[] = {
    {"cs", "Překladač Vornix Basicu",
     {"&Soubor", "&Vstup", "&Program", "&Editor", "&Okno", "&Nápověda"},
     "Otevřít program\tCtrl+O", "Konec\tAlt+F4", "Interaktivní režim", "O aplikaci"},
    {"en", "Vornix Basic Interpreter",
     {"&File", "&Input", "&Program", "&Editor", "&Window", "&Help"},
     "Open program\tCtrl+O", "Exit\tAlt+F4", "Interactive mode", "About"},
    {"sk", "Prekladač Vornix Basicu",
     {"&Súbor", "&Vstup", "&Program", "&Editor", "&Okno", "Pomo&cník"},
     "Otvoriť program\tCtrl+O", "Koniec\tAlt+F4", "Interaktívny režim", "O aplikácii"},
};

TEST_F(MainWindowTest, TextAreasAndMenusInEachLanguage) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.lang);
        open(c.lang);
        EXPECT_EQ(utf8(frame_->GetTitle()), c.title);

        // Editor, output area and input field, with the styles their users rely on.
        ASSERT_NE(parts(frame_).editor, nullptr);
        ASSERT_NE(parts(frame_).output_text, nullptr);
        ASSERT_NE(parts(frame_).input_field, nullptr);
        EXPECT_TRUE(parts(frame_).editor->IsMultiLine());
        EXPECT_TRUE(parts(frame_).editor->IsEditable());
        EXPECT_TRUE(parts(frame_).output_text->IsMultiLine());
        EXPECT_FALSE(parts(frame_).output_text->IsEditable());
        EXPECT_TRUE(parts(frame_).input_field->IsSingleLine());
        EXPECT_TRUE(parts(frame_).input_field->IsEditable());
        EXPECT_TRUE(parts(frame_).editor->IsEmpty());
        // The output area holds only the start-up announcement of interactive mode.
        EXPECT_EQ(utf8(parts(frame_).output_text->GetValue()).rfind(c.title, 0), 0u);

        wxMenuBar* bar = frame_->GetMenuBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_EQ(bar->GetMenuCount(), 6u);
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(utf8(bar->GetMenuLabel(i)), c.menus[i]);
        EXPECT_EQ(utf8(bar->FindItem(wxID_OPEN)->GetItemLabel()), c.open_item);
        EXPECT_EQ(utf8(bar->FindItem(wxID_EXIT)->GetItemLabel()), c.exit_item);
        EXPECT_EQ(utf8(frame_->menu_item(CommandId::interactive_mode)->GetItemLabel()), c.interactive_item);
        EXPECT_EQ(utf8(bar->FindItem(wxID_ABOUT)->GetItemLabel()), c.about_item);

        // The state right after the build: the modes in force are checked, nothing runs.
        EXPECT_TRUE(frame_->menu_item(CommandId::echo_characters)->IsChecked());
        EXPECT_TRUE(frame_->menu_item(CommandId::keyboard_standard)->IsChecked());
        EXPECT_TRUE(frame_->menu_item(CommandId::interactive_mode)->IsChecked());
        EXPECT_FALSE(frame_->menu_item(CommandId::pause_program)->IsEnabled());
        EXPECT_FALSE(frame_->menu_item(CommandId::cut)->IsEnabled());
        close();
    }
}

TEST_F(MainWindowTest, MenusHoldEveryItemInOrder) {
    open("en");
    // The window gives every command of the table its handler: none is left mute.
    for (const Command& row : frame_->commands().rows())
        EXPECT_TRUE(row.handler) << "command " << static_cast<int>(row.id) << " has no handler";
    wxMenuBar* bar = frame_->GetMenuBar();
    auto labels = [](wxMenu* menu) {
        std::vector<std::string> out;
        for (wxMenuItem* item : menu->GetMenuItems())
            out.push_back(item->IsSeparator() ? "-" : utf8(item->GetItemLabel()));
        return out;
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(labels(bar->GetMenu(0)),
              (L{"Open program\tCtrl+O", "Save program\tCtrl+S", "Save program as\tCtrl+Shift+S",
                 "Program catalog\tCtrl+K", "Settings...\tCtrl+P", "Show menu\tCtrl+M", "-",
                 "Exit\tAlt+F4"}));
    EXPECT_EQ(labels(bar->GetMenu(1)), (L{"Keyboard echo", "Keyboard type"}));
    EXPECT_EQ(labels(bar->GetMenu(1)->FindItemByPosition(0)->GetSubMenu()),
              (L{"Characters", "Words", "Sounds"}));
    EXPECT_EQ(labels(bar->GetMenu(1)->FindItemByPosition(1)->GetSubMenu()),
              (L{"Standard", "Braille", "Automatic"}));
    EXPECT_EQ(labels(bar->GetMenu(2)),
              (L{"Run program\tF1", "Interrupt program\tShift+F1", "Pause program\tShift+F2", "-",
                 "Clear memory", "-", "List program\tF2", "Continue\tF4",
                 "Disk directory\tShift+F4", "Load file\tShift+F5", "Save file\tF5"}));
    EXPECT_EQ(labels(bar->GetMenu(3)),
              (L{"Cut\tCtrl+X", "Copy\tCtrl+C", "Paste\tCtrl+V", "-", "Select all\tCtrl+A", "-",
                 "Block start\tF12", "Block end\tShift+F12", "Speak selected text\tCtrl+F12", "-",
                 "Find text\tCtrl+F", "Find next\tF3", "Find previous\tShift+F3"}));
    EXPECT_EQ(labels(bar->GetMenu(4)), (L{"Interactive mode", "Editor mode"}));
    EXPECT_EQ(labels(bar->GetMenu(5)),
              (L{"Open help\tCtrl+F1", "Open help in web browser (unvoiced)",
                 "Check for updates\tCtrl+U", "About"}));
    EXPECT_EQ(utf8(bar->FindItem(frame_->command_id(CommandId::save_program_as))->GetHelp()),
              "Saves the current program under a new name.");
    wxMenuItem* interactive = bar->GetMenu(4)->FindItemByPosition(0);
    EXPECT_EQ(utf8(interactive->GetHelp()), "Switches to interractive mode");
    EXPECT_EQ(interactive->GetId(), frame_->command_id(CommandId::interactive_mode));
    EXPECT_TRUE(interactive->IsRadio());
    EXPECT_EQ(bar->FindItem(frame_->command_id(CommandId::toggle_window)), nullptr);
}

TEST_F(MainWindowTest, NoticeFromAWorkerIsShownAndSpokenThenReady) {
    open("en");
    std::thread([&] { frame_->post_notify("Memory loading error: disk gone"); }).join();
    ASSERT_TRUE(pump_until(
        [&] { return utf8(parts(frame_).output_text->GetValue()).find("Memory loading error: disk gone") !=
                     std::string::npos; }));
    ASSERT_TRUE(sandbox_.wait_heard("Memory loading error: disk gone"));
    ASSERT_TRUE(sandbox_.wait_heard("Ready"));
    EXPECT_LT(sandbox_.find("Memory loading error: disk gone"), sandbox_.find("Ready"));
}

// The Help menu's item reaches its command in the interface language: the sandbox's server
// is a closed port of the loopback, so the check's failure is heard, in Czech.
TEST_F(MainWindowTest, CheckForUpdatesItemReachesItsCommandInCzech) {
    open("cs");
    wxCommandEvent command(wxEVT_MENU, frame_->command_id(CommandId::check_updates));
    frame_->GetEventHandler()->ProcessEvent(command);
    const std::string prefix = "Aktualizace. Nelze zkontrolovat aktualizace: ";
    // The box is answered from a timer, which runs inside its modal loop.
    Script answer({{[&] {
                         return sandbox_.find_start(prefix) >= 0 &&
                                open_box<wxGenericMessageDialog>() != nullptr;
                     },
                     [] { open_box<wxGenericMessageDialog>()->EndModal(wxID_OK); }}});
    ASSERT_TRUE(pump_until(
        [&] { return answer.done() && open_box<wxGenericMessageDialog>() == nullptr; }));
}

// The Input menu's echo items set the mode and say it; the item in force says nothing.
TEST_F(MainWindowTest, EchoItemsSetTheModeAndSayIt) {
    open("en");
    auto choose = [&](CommandId id) {
        frame_->menu_item(id)->Check(true);
        wxCommandEvent event(wxEVT_MENU, frame_->command_id(id));
        frame_->GetEventHandler()->ProcessEvent(event);
    };
    choose(CommandId::echo_words);
    EXPECT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::words);
    ASSERT_TRUE(sandbox_.wait_heard("Echo Words"));
    EXPECT_TRUE(frame_->menu_item(CommandId::echo_words)->IsChecked());
    choose(CommandId::echo_words);
    choose(CommandId::echo_sounds);
    ASSERT_TRUE(sandbox_.wait_heard("Echo Sounds"));
    auto heard = sandbox_.heard();
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                            [](const Heard& h) { return h.spoken == "Echo Words"; }),
              1);
    EXPECT_EQ(parts(frame_).key_echo.mode(), KeyEchoMode::sound);
}

TEST_F(MainWindowTest, WindowShortcutsReachTheirCommands) {
    open("en");
    // F6 (outside the menus) and Ctrl+P come through the window's accelerator table.
    parts(frame_).input_field->SetFocus();
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    wxUIActionSimulator().Char(WXK_F6);
    ASSERT_TRUE(pump_until([&] { return parts(frame_).active_mode == ActiveMode::editor; }));
    ASSERT_TRUE(sandbox_.wait_heard("Editor mode"));
    parts(frame_).input_field->SetFocus();
    ASSERT_TRUE(pump_until([&] { return parts(frame_).input_field->HasFocus(); }));
    // Ctrl+P opens the settings dialog, modally: a timer inside its loop ends it.
    bool opened = false;
    Script closer({{[] {
                        for (wxWindow* window : wxTopLevelWindows)
                            if (auto* d = dynamic_cast<SettingsDialog*>(window); d && d->IsModal()) return true;
                        return false;
                    },
                    [&] {
                        opened = true;
                        for (wxWindow* window : wxTopLevelWindows)
                            if (auto* d = dynamic_cast<SettingsDialog*>(window); d && d->IsModal())
                                d->EndModal(wxID_CANCEL);
                    }}});
    wxUIActionSimulator().Char('P', wxMOD_CONTROL);
    ASSERT_TRUE(pump_until([&] { return opened; }));
}

TEST_F(MainWindowTest, ClosingStopsTheWorkersInOrderAndSavesTheMemory) {
    open("en");
    frame_->services().memory_map().poke(100, 42);
    frame_->services().memory_map().poke(44800, 7);
    // A long utterance is still being spoken when the window closes.
    const std::string long_text(300, 'a');
    frame_->announce(long_text);
    ASSERT_TRUE(pump_until([&] { return frame_->services().speech_worker()->is_in_blocking_speak(); }));

    std::vector<std::string> steps = close();
    EXPECT_EQ(steps, (std::vector<std::string>{"halt channels", "save memory", "stop speech worker",
                                               "stop sound worker", "save memory again",
                                               "close audio"}));

    // Closing did not wait for the speech: it was cut off, not played to its end.
    ASSERT_TRUE(pump_until([&] { return sandbox_.find(long_text) >= 0; }));
    EXPECT_TRUE(sandbox_.heard()[sandbox_.find(long_text)].interrupted);

    const std::string ram = (std::filesystem::path(sandbox_.config_dir()) / "ram.dat").string();
    ASSERT_TRUE(std::filesystem::exists(ram));
    MemoryMap reloaded(ram);
    EXPECT_EQ(reloaded.peek(100), 42);
    EXPECT_EQ(reloaded.peek(44800), 7);
}

TEST_F(MainWindowTest, AFailedMemorySaveAtCloseIsHeardBeforeTheSpeechStops) {
    open("en");
    frame_->services().memory_map().poke(100, 42);
    // A folder where the image goes: the save cannot put its file in place.
    const std::filesystem::path ram = std::filesystem::path(sandbox_.config_dir()) / "ram.dat";
    std::filesystem::create_directories(ram / "inside");
    close();
    const std::string notice = "Memory saving error: " + ram.string() + ": Is a directory";
    ASSERT_TRUE(pump_until([&] { return sandbox_.find(notice) >= 0; })) << notice;
    EXPECT_FALSE(sandbox_.heard()[sandbox_.find(notice)].interrupted);
    EXPECT_TRUE(std::filesystem::is_directory(ram / "inside"));
}

TEST_F(MainWindowTest, AnUnreadableMemoryImageIsReportedAndKeptBesideTheNewOne) {
    const std::filesystem::path ram = std::filesystem::path(sandbox_.config_dir()) / "ram.dat";
    std::ofstream(ram, std::ios::binary) << "not an image";
    open("en");
    ASSERT_TRUE(pump_until([&] {
        for (const Heard& h : sandbox_.heard())
            if (h.spoken.starts_with("Memory loading error: ")) return true;
        return false;
    }));
    frame_->services().memory_map().poke(3, 4);
    close();
    std::ifstream kept(ram.string() + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not an image");
    MemoryMap reloaded(ram.string());
    EXPECT_EQ(reloaded.entries(), (std::vector<std::pair<int64_t, int64_t>>{{3, 4}}));
}

TEST_F(MainWindowTest, ExitCommandClosesLikeTheCloseButton) {
    open("en");
    frame_->services().memory_map().poke(5, 9);
    wxCommandEvent exit_command(wxEVT_MENU, wxID_EXIT);
    frame_->GetEventHandler()->ProcessEvent(exit_command);
    EXPECT_EQ(frame_->shutdown_steps().size(), 6u);
    frame_ = nullptr;
    wait_windows_gone();
    MemoryMap reloaded((std::filesystem::path(sandbox_.config_dir()) / "ram.dat").string());
    EXPECT_EQ(reloaded.peek(5), 9);
}

// Ends each generic message box that appears, remembering its text, when it appeared and
// whether its announcement had been heard whole by then.
struct BoxCloser {
    struct Seen {
        std::string message;
        std::string caption;
        std::chrono::steady_clock::time_point shown_at;
        bool announcement_heard = false;
        double closed_at = 0;  // seconds since the epoch, as the transcript counts
    };
    const Sandbox& sandbox;
    std::vector<Seen> seen;
    std::shared_ptr<bool> armed = std::make_shared<bool>(true);

    explicit BoxCloser(const Sandbox& s) : sandbox(s) { watch(); }
    ~BoxCloser() { *armed = false; }
    BoxCloser(const BoxCloser&) = delete;

    void watch() {
        post_to_gui_later(10ms, [this, armed = armed] {
            if (!*armed) return;
            for (wxWindow* w : wxTopLevelWindows) {
                auto* box = dynamic_cast<wxGenericMessageDialog*>(w);
                if (box && box->IsModal()) {
                    Seen box_seen{utf8(box->GetMessage()), utf8(box->GetTitle()),
                                  std::chrono::steady_clock::now(), false};
                    box_seen.announcement_heard =
                        sandbox.find(box_seen.caption + ". " + box_seen.message +
                                     (box_seen.message.ends_with('.') ? " " : ". ") + "Press Enter.") >= 0;
                    box_seen.closed_at = std::chrono::duration<double>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
                    seen.push_back(box_seen);
                    box->EndModal(wxID_OK);
                    break;
                }
            }
            watch();
        });
    }
    bool wait_for(size_t count) {
        return pump_until([&] { return seen.size() >= count; }, 20000ms);
    }
};

// When the voice began the utterance `text` (seconds since the epoch); -1 when unheard.
double started_speaking(const Sandbox& sandbox, const std::string& text) {
    std::ifstream in(sandbox.transcript_path());
    std::string line;
    while (std::getline(in, line)) {
        auto json = nlohmann::json::parse(line, nullptr, false);
        if (!json.is_discarded() && json.value("spoken", "") == text) return json.value("start", -1.0);
    }
    return -1;
}

bool heard_containing(const Sandbox& sandbox, const std::string& text) {
    for (const Heard& h : sandbox.heard())
        if (h.spoken.find(text) != std::string::npos) return true;
    return false;
}

TEST_F(MainWindowTest, ErrorBoxIsAnnouncedFirstAndSilencesSpeechAfter) {
    open("en");
    BoxCloser closer(sandbox_);
    frame_->show_error_dialog("Disk is full");
    // The GUI thread is not held while the box is announced.
    EXPECT_TRUE(closer.seen.empty());
    ASSERT_TRUE(closer.wait_for(1));
    EXPECT_EQ(closer.seen[0].message, "Disk is full");
    EXPECT_EQ(closer.seen[0].caption, "Error");
    // The short announcement (about 0.5 s) was heard whole before the box appeared.
    EXPECT_TRUE(closer.seen[0].announcement_heard);
    EXPECT_FALSE(sandbox_.heard()[sandbox_.find("Error. Disk is full. Press Enter.")].interrupted);
    EXPECT_TRUE(pump_until([&] { return frame_->owner_tts_interrupt_event()->is_set(); }));
}

TEST_F(MainWindowTest, ErrorBoxSaysOneFullStopAfterAMessage) {
    open("en");
    BoxCloser closer(sandbox_);
    const struct {
        const char* message;
        const char* spoken;
    } cases[] = {
        {"Disk is full", "Error. Disk is full. Press Enter."},
        {"Enter search text.", "Error. Enter search text. Press Enter."},
        {"Version 1.2", "Error. Version 1.2. Press Enter."},
    };
    for (const auto& c : cases) show_accessible_error(frame_, c.message);
    ASSERT_TRUE(closer.wait_for(std::size(cases)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(sandbox_.wait_heard(c.spoken)) << sandbox_.transcript();
        EXPECT_FALSE(sandbox_.heard()[sandbox_.find(c.spoken)].interrupted);
    }
}

TEST_F(MainWindowTest, ErrorBoxWaitsAtMostTwoSecondsForItsAnnouncement) {
    open("en");
    BoxCloser closer(sandbox_);
    const std::string message(400, 'b');  // about 6 s of speech
    const auto started = std::chrono::steady_clock::now();
    bool closed = false;
    show_accessible_error(frame_, message, std::string("Long"), [&] { closed = true; });
    ASSERT_TRUE(closer.wait_for(1));
    EXPECT_GE(closer.seen[0].shown_at - started, 1900ms);
    EXPECT_FALSE(closer.seen[0].announcement_heard);
    EXPECT_EQ(closer.seen[0].caption, "Long");
    EXPECT_TRUE(pump_until([&] { return closed; }));
    // Closing the box cut the rest of the announcement off.
    const std::string spoken = "Long. " + message + ". Press Enter.";
    ASSERT_TRUE(sandbox_.wait_heard(spoken));
    EXPECT_TRUE(sandbox_.heard()[sandbox_.find(spoken)].interrupted);
}

TEST_F(MainWindowTest, ErrorBoxOfAWindowWithoutSpeechIsSilent) {
    open("en");
    auto* plain = new wxFrame(nullptr, wxID_ANY, "plain");
    BoxCloser closer(sandbox_);
    show_accessible_error(plain, "Silent failure", std::string("Note"));
    ASSERT_TRUE(closer.wait_for(1));
    EXPECT_EQ(closer.seen[0].message, "Silent failure");
    served_then_quiet(frame_, 200ms);
    EXPECT_EQ(sandbox_.find("Note. Silent failure. Press Enter."), -1);
    plain->Destroy();
}

TEST_F(MainWindowTest, ErrorBoxesWaitTheirTurnAndAreEachHeardBeforeTheyAppear) {
    open("en");
    BoxCloser closer(sandbox_);
    std::vector<std::string> closed;
    show_accessible_error(frame_, "First", std::nullopt, [&] { closed.push_back("First"); });
    show_accessible_error(frame_, "Second", std::nullopt, [&] { closed.push_back("Second"); });
    ASSERT_TRUE(closer.wait_for(2));
    EXPECT_EQ(closer.seen[0].message, "First");
    EXPECT_EQ(closer.seen[1].message, "Second");
    EXPECT_TRUE(closer.seen[0].announcement_heard);
    EXPECT_TRUE(closer.seen[1].announcement_heard);
    EXPECT_TRUE(pump_until([&] { return closed.size() == 2; }));
    EXPECT_EQ(closed, (std::vector<std::string>{"First", "Second"}));
    EXPECT_LT(sandbox_.find("Error. First. Press Enter."), sandbox_.find("Error. Second. Press Enter."));
}

TEST_F(MainWindowTest, ADamagedSettingsFileAtStartIsSpokenWhenItsBoxAppears) {
    // A file nested too deeply counts as damaged, like one cut short.
    std::string deep;
    for (int i = 0; i < 50000; ++i) deep += "{\"a\":";
    deep += "1" + std::string(50000, '}');
    for (const std::string& damaged : {std::string("{\"voice_rate\": 5"), deep}) {
        SCOPED_TRACE(damaged.substr(0, 20));
        Sandbox sandbox;
        {
            std::ofstream file(std::filesystem::path(sandbox.config_dir()) / "settings.json");
            file << damaged;
        }
        BoxCloser closer(sandbox);
        set_language("en");
        auto* frame = new MyFrame(std::make_shared<AppServices>(), get_app_name(), false);
        ASSERT_TRUE(closer.wait_for(1));
        EXPECT_EQ(closer.seen[0].message.rfind("Error reading settings, using default values: ", 0), 0u)
            << closer.seen[0].message;
        // Its text was spoken (whole, or until the box was closed) before the window's
        // greeting; the start went on.
        const std::string announcement = "Error. " + closer.seen[0].message + ". Press Enter.";
        ASSERT_TRUE(pump_until([&] { return heard_containing(sandbox, get_app_name()); }, 20000ms));
        ASSERT_GE(sandbox.find(announcement), 0);
        // It was spoken while the box was on screen, not only once it had been closed.
        EXPECT_LT(started_speaking(sandbox, announcement), closer.seen[0].closed_at);
        for (size_t i = 0; i < static_cast<size_t>(sandbox.find(announcement)); ++i)
            EXPECT_EQ(sandbox.heard()[i].spoken.find(get_app_name()), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(sandbox.config_dir()) /
                                            "settings.json.damaged"));
        // The defaults' programs folder lies in the documents folder, here the sandbox's
        // home, never the user's.
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(sandbox.home_dir()) /
                                                  "Vornix Basic"));
        frame->Close(true);
        wait_windows_gone();
    }
}

// Without a configuration folder the services cannot start; what they had started goes
// again, and the audio output is closed, since no destructor runs for them.
TEST(AppServicesStart, AFailedStartClosesTheAudioOutputAgain) {
    Sandbox sandbox;
    const std::filesystem::path file = std::filesystem::path(sandbox.config_dir()) / "a file";
    std::ofstream(file) << "not a folder";
    setenv("VORNIX_CONFIG_DIR", (file / "config").c_str(), 1);
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_THROW(AppServices services, std::exception);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    setenv("VORNIX_CONFIG_DIR", sandbox.config_dir().c_str(), 1);
}

TEST(PostUpdateFlag, OnlyTheWholeArgumentCounts) {
    struct Case {
        std::vector<const char*> args;
        bool expected;
    };
    const Case cases[] = {
        {{"vornix-basic"}, false},
        {{"vornix-basic", "--post-update-focus"}, true},
        {{"vornix-basic", "x", "--post-update-focus"}, true},
        {{"vornix-basic", "--post-update-focus=1"}, false},
        {{"vornix-basic", "--Post-Update-Focus"}, false},
        {{"--post-update-focus"}, false},  // the program's own path is not an argument
    };
    for (const Case& c : cases)
        EXPECT_EQ(has_post_update_flag(static_cast<int>(c.args.size()), c.args.data()), c.expected);
}

}  // namespace
}  // namespace vornix

VORNIX_GUI_TEST_MAIN()
