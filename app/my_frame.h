// The application's one main window: a client of the application's services (settings,
// queues, workers, memory, interpreter), it holds the three text areas and the menu bar,
// passes the interpreter's requests on to them as the view of the run controller, which
// runs interactive mode and the programs. Closing it shuts the services down in order,
// which saves the emulated memory.
//
// Threads: everything here runs on the GUI thread unless a comment says otherwise. Workers
// reach the window only through post_to_gui; every call they post checks the window's
// alive token first and does nothing once the window is gone.
#pragma once

#include <wx/frame.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/app_services.h"
#include "app/braille_keyboard.h"
#include "app/catalog_command.h"
#include "app/command_table.h"
#include "app/ctrl_monitor.h"
#include "app/editor_commands.h"
#include "app/feature_services.h"
#include "app/help_commands.h"
#include "app/language_files.h"
#include "app/output_area_view.h"
#include "app/output_console.h"
#include "app/program_files.h"
#include "app/program_keys.h"
#include "app/run_key_sink.h"
#include "app/run_controller.h"
#include "app/settings.h"
#include "app/update_commands.h"
#include "basic/memory_map.h"
#include "basic/vornix_interpreter.h"
#include "common/update_version.h"
#include "common/event.h"
#include "common/modes.h"
#include "common/requests.h"
#include "dialogs/application_menu_model.h"
#include "dialogs/dialog_services.h"
#include "dialogs/error_box.h"
#include "input/editor_keys.h"
#include "input/editor_text.h"
#include "input/entry_field.h"
#include "input/key_echo.h"
#include "input/keyboard_modes.h"
#include "updates/update_tasks.h"

class wxActivateEvent;
class wxCloseEvent;
class wxCommandEvent;
class wxDialog;
class wxKeyEvent;
class wxMenu;
class wxMenuItem;
class wxPanel;
class wxTextCtrl;
class wxTimer;

namespace vornix {

class MixSound;

// True when one whole argument after the program's path is "--post-update-focus".
bool has_post_update_flag(int argc, const char* const* argv);

// A key event as the feature owners read it.
KeyPress key_press_of(const wxKeyEvent& event);

class MyFrame : public wxFrame,
                public SpeechOwner,
                public KeyEchoService,
                private ProgramFilesView,
                private CatalogView,
                private UpdateView {
public:
    // The services must have been built; the window keeps them alive as long as it lives.
    MyFrame(std::shared_ptr<AppServices> services, const std::string& title,
            bool is_post_update_restart = false);
    ~MyFrame() override;

    // --- Speech front-ends (safe from any thread: they only queue requests) ---
    // Immediate speech that cuts off whatever is being said; nothing for an empty text.
    void speak(const std::optional<std::string>& text);
    // A status message heard to its end; nobody waits for it.
    void announce(const std::string& text, double pitch = 56);
    // Shows the text in the output area, speaks it at the interpreter's pitch period, then
    // runs `callback` (if any) and announces "Ready". GUI thread.
    void notify(const std::string& text, std::function<void()> callback = {});
    // The same, from any thread: posts the notice to the GUI thread.
    void post_notify(const std::string& text);

    // A line of the output area, as it is, with a line break after it. GUI thread.
    void show_output_line(const std::string& text) { simple_append(text + "\n"); }

    // The main window's error box (show_accessible_error with this window): returns at once,
    // the box appears once its text has been spoken. GUI thread.
    void show_error_dialog(const std::string& message,
                           const std::optional<std::string>& title = std::nullopt);

    // The application's services this window is a client of.
    AppServices& services() { return *services_; }

    // SpeechOwner
    SpeechQueue* owner_tts_queue() override { return &services_->tts_queue(); }
    Event* owner_tts_interrupt_event() override;

    // The one refresh of the menu bar's radio checks and enabled states, from the command table.
    void update_menu_state();

    // --- Interactive mode and runs (the run controller; this window is its view) ---
    RunController& run() { return *run_; }
    // GUI thread: "Ready" shown and spoken when `announce_ready`, the input field cleared
    // and focused, a line edit ended.
    void _prepare_gui_for_conversational_input(bool announce_ready = true);
    // GUI thread: interactive mode with its prompt ("Ready" when `announce_ready`);
    // "Interactive mode" spoken when `speak_mode`. `heard` (if any) runs on the GUI thread
    // once that last utterance has ended, said to its end or cut short (at once when
    // nothing is said), so that what follows does not cut it off.
    void _reset_to_conversational_mode(bool speak_mode = true, bool announce_ready = true,
                                       std::function<void()> heard = {});
    // GUI thread: interactive mode after a dialog over this window that ended without a
    // result of its own (Escape, or a command chosen in the dialog's own application
    // menu). After such a command, which the menu has posted and which runs next, the mode
    // is said at once and "Ready" is left to the end of that command, so that nothing of
    // the dialog is heard over what the command says; otherwise interactive mode follows
    // as a posted call, with "Ready" when `announce_ready`.
    void _return_from_dialog(bool command_chosen, bool announce_ready = true);
    // Speaks "Interactive mode" or "Editor mode"; then `heard` (if any) as after
    // _reset_to_conversational_mode.
    void _announce_current_mode(std::function<void()> heard = {});

    // GUI thread: runs the editor's numbered lines, from `start_line` if given; during a run
    // it interrupts the run instead.
    void run_program(std::optional<int64_t> start_line = std::nullopt);
    // Any thread: posts run_program.
    void _trigger_run_from_thread(std::optional<int64_t> start_line = std::nullopt);

    // --- The feature owners (GUI thread) ---
    // The Help menu's commands.
    HelpCommands& help() { return *help_; }
    // The Editor menu's commands, the editor's keys and its selection speech.
    EditorCommands& editor_commands() { return *editor_commands_; }
    // A running program's keys, the key buffer and the virtual screen.
    ProgramKeys& program_keys() { return *program_keys_; }
    // The keyboard type and the braille chords.
    BrailleKeyboard& braille() { return *braille_; }
    // The program files, the catalogue and the updates (this window is their view).
    ProgramFiles& program_files() { return *program_files_; }
    CatalogCommand& catalog() { return *catalog_; }
    UpdateCommands& updates() { return *updates_; }
    // Speaks the mode in force ("Editor mode", "Input mode", "Program is running", "Line
    // editing mode", "Interactive mode") and gives its control the focus.
    void _announce_mode_and_focus();

    // --- Editor and interactive mode (GUI thread) ---
    // Switches to `mode`, spoken, with the focus on its control; refused during a run.
    void on_set_active_mode(ActiveMode mode);
    // F6: the other mode.
    void on_toggle_window();
    // The start-up screen of "startupaction" after a run: the command that opens it.
    void _show_startup_screen(const std::string& startup_action);


    // --- Key echo (GUI thread) ---
    // The echo of one typed character in the key echo's mode, with the word echo.
    void _process_char_echo(char32_t c);
    // KeyEchoService: the same for a dialog's text field.
    void echo_typed_character(char32_t c) override { _process_char_echo(c); }
    // Ctrl+E, with the debounce it shares with Ctrl+B.
    void toggle_key_echo();
    // The Input menu's echo items: the mode set and "Echo %s" spoken; nothing when it is
    // the mode in force.
    void on_set_echo_mode(KeyEchoMode mode);
    // Sets the key echo's mode and tells the sound worker, which reads it for the echo cues.
    void _set_key_echo_mode(KeyEchoMode mode);
    void _play_invalid_key_sound();
    // Blocking speech at pitch 56; `on_done` runs on the GUI thread after it.
    void _speak_nonblocking_with_done(const std::string& text, std::function<void()> on_done);

    // The window's speech, echo, toggles and braille chords as the spoken entry field of
    // its dialogs (SaveProgramDialog, SearchTextDialog) uses them.
    EntryFieldHost& entry_field_host();

    // Every sound request of the key handlers and the owners goes through here; the sound
    // observer (when set) sees each one first.
    void _put_sound(SoundRequest request);

    // The close sequence without questions (SIGTERM): open modal dialogs are cancelled, a
    // running program is stopped first, a modified program is not offered for saving, the
    // emulated memory is saved. `attempt` counts the waits for modal dialogs to go.
    void close_without_questions(int attempt = 0);

    // What closing did, in order; read by the tests of the shutdown sequence.
    const std::vector<std::string>& shutdown_steps() const { return services_->shutdown_steps(); }

    // The voice test: the text spoken once with `values`, then the voice as it was.
    void test_voice(const VoiceSettings& values, const std::string& text);


    // The commands of the menus and accelerators, with the toolkit id each is bound to.
    const CommandTable& commands() const { return *commands_; }
    int command_id(CommandId id) const;
    // The command's item in the menu bar; none for a command outside the menus.
    wxMenuItem* menu_item(CommandId id) const;

private:
    friend class MyFrameTestAccess;

    // The start-up dialogs and the editor's saved state.
    // Set by a start-up dialog while it speaks; the start-up announcement then does not wait.
    std::atomic<bool> _post_update_speech_guard{false};
    wxWindow* _startup_modal_dlg = nullptr;
    std::string _editor_last_saved_text;
    bool _editor_dirty = false;

    // --- Fields ---
    // Modes and interactive mode
    ActiveMode active_mode = ActiveMode::conversational;
    ActiveMode _mode_before_run = ActiveMode::conversational;
    KeyEcho key_echo;

    // The widgets
    wxPanel* panel = nullptr;
    wxTextCtrl* editor = nullptr;
    wxTextCtrl* output_text = nullptr;
    wxTextCtrl* input_field = nullptr;
    // Holds the keyboard focus while a program runs (the text areas are disabled then).
    RunKeySink* key_sink = nullptr;
    // The output area's rules (80 columns, 24 lines, positioned writes) and the speaking of
    // program output; created with the text areas.
    std::shared_ptr<OutputAreaView> output_area_;
    std::unique_ptr<OutputConsole> output_console_;
    PronunciationMap pronunciation_map;
    // Tests watch the cues with it: it sees each sound request first.
    std::function<void(const SoundRequest&)> sound_request_observer;
    // The About box while it is shown; null otherwise.
    wxDialog* about_box = nullptr;

    // The feature owners and the window as each sees them (made in the files of their
    // window sides); each view is declared before its owner, so that it outlives it.
    FeatureServices _feature_services();
    void _build_owners();
    std::unique_ptr<HelpView> _make_help_view();
    std::unique_ptr<BrailleKeyboardView> _make_braille_view();
    std::unique_ptr<ProgramKeysView> _make_program_keys_view();
    std::unique_ptr<EditorControl> _make_editor_control();
    class HelpWindow;
    class BrailleWindow;
    class ProgramKeysWindow;
    class EditorWindow;
    std::unique_ptr<HelpView> help_view_;
    std::unique_ptr<HelpCommands> help_;
    std::unique_ptr<BrailleKeyboardView> braille_view_;
    std::unique_ptr<BrailleKeyboard> braille_;
    std::unique_ptr<ProgramKeysView> program_keys_view_;
    std::unique_ptr<ProgramKeys> program_keys_;
    std::unique_ptr<EditorControl> editor_control_;
    std::unique_ptr<EditorCommands> editor_commands_;

    // --- The window's side of the keys (GUI thread) ---
    void on_input_field_key_down(wxKeyEvent& event);
    void on_input_field_char(wxKeyEvent& event);
    void on_input_field_key_up(wxKeyEvent& event);
    void on_input_field_text(wxCommandEvent& event);
    // Carries out the echo KeyEcho chose for `c`.
    void _apply_echo(char32_t c, const KeyEcho::Echo& echo);
    // KEY$: the key buffer's key as text, emptied. Any thread.
    std::u32string _get_key_buffer();
    void on_editor_key_down(wxKeyEvent& event);
    void on_editor_char(wxKeyEvent& event);
    void on_editor_key_up(wxKeyEvent& event);
    // The editor as its key rules see it: text, caret, selection and display rows.
    EditorView _editor_view() const;

    // --- Function keys of interactive mode (GUI thread) ---
    // F2 LIST, F4 CONT, Shift+F4 DIR: the command goes to the conversational loop as if
    // typed; refused with the invalid-key tone while INPUT or a line edit holds the field.
    void on_program_list();
    void on_program_cont();
    void on_program_dir();
    // Shift+F5 and F5: LOAD "" or SAVE "" in the input field, the caret between the quotes.
    void on_load_file_template();
    void on_save_file_template();
    void _offer_file_template(const std::string& command, const std::string& question);

    // Show menu (Ctrl+M, the start-up action "menu"): the spoken application menu, modal;
    // afterwards the start-up screen is over, and the user hears where they are and the focus
    // goes there. A command chosen in the menu runs after this has returned.
    void on_show_app_menu();
    // Settings... (Ctrl+P): the spoken settings dialog, modal, its title spoken first. OK
    // replaces the settings whole, saves and applies them, and says "Settings saved." (a
    // failed save says its error instead); Cancel says "Cancelled"; then the mode is spoken.
    void on_show_settings();

    // The menu bar as the application menu shows it: translated labels, shortcuts, toolkit
    // ids and the enabled states of this moment.
    std::vector<MenuNode> _application_menu_tree() const;

    // Construction steps
    // The owners of the program files, the updates and the catalogue, this window their view.
    void _make_owners(bool is_post_update_restart);
    void _build_controls();
    void _build_command_table();
    void init_menu();
    void _set_accelerators();
    void _bind_events();

    // Ctrl's stop of the speech: the interrupt event and "INTERRUPT".
    void _stop_speech_for_ctrl();

    // Scheduled start-up tasks
    // The first-start question: spoken with the window disabled, then its box once the
    // speech has ended (or after two seconds); the answer applied after the box has closed.
    void _show_first_run_dialog();
    void _ask_first_run_question(bool guard_before);
    // Speaks `text` as blocking speech without holding the GUI thread and runs `then` once
    // on it: when the text has been heard, or after `limit` while the speech goes on.
    void _speak_then(const std::string& text, std::chrono::milliseconds limit,
                     std::function<void()> then);
    // Immediate speech, as speak() puts it, that runs `ended` once on the GUI thread when it
    // has ended: said to its end, or cut short by a key or by later speech (after a few
    // seconds at most). While a spoken question holds the speech, the text waits behind it
    // as speak() would and `ended` runs at once.
    void _speak_reporting_end(const std::string& text, std::function<void()> ended);
    // `then` made to run once on the GUI thread: by the first call of what is returned, or
    // after `limit`, whichever comes first; never once the window has gone.
    std::function<void()> _once_or_after(std::chrono::milliseconds limit, std::function<void()> then);
    // Starts "menu.wav" on the mixer; its length, or none when it cannot be played.
    std::optional<std::chrono::milliseconds> _play_menu_cue();

    // Event handlers
    void on_close(wxCloseEvent& event);
    void on_exit_command();
    void on_activate(wxActivateEvent& event);
    void on_editor_text(wxCommandEvent& event);
    void on_key_event(wxKeyEvent& event);
    // A key pressed or released, and a character typed, on the key sink during a run.
    void on_run_key_down(wxKeyEvent& event);
    void on_run_key_up(wxKeyEvent& event);
    void on_run_char(wxKeyEvent& event);
    // A key of a text control that is a command's shortcut runs the command before the
    // control's own bindings take it (Ctrl+U, Ctrl+F1); true when it did.
    bool _run_shortcut(const KeyPress& key);

    // Closing: true when the window stays open.
    bool _close_phase_stop_run();
    // The save question of a close: true when the close may go on now.
    bool _close_phase_offer_save();
    void _shut_down();

    // Interpreter callbacks
    void _display_output(const std::string& text, const OutputOptions& options);
    void _erase_output();
    void _build_output_console();
    void _update_editor_display();
    // The editor shows the interpreter's program as a listing, the caret at its offset.
    void _update_editor_on_main_thread();
    void _clear_program_display();
    void _sync_program_from_editor();
    void _on_program_saved_from_command(const std::string& path);
    void _quit_app_from_interpreter();
    void _mark_editor_saved_state();
    // Whether the editor's text differs from the text last saved; every change of the
    // editor's text comes here, by the user (text event) or by the program (the listing).
    void _update_editor_dirty();
    // What a run reads of the settings.
    RunSettings _run_settings() const;

    // The output area's plain append: the text as one new line, caret at the end.
    void simple_append(const std::string& text);
    // Text areas disabled during a run and enabled again afterwards, in this order.
    void _set_text_areas_enabled(bool enabled);
    // Before a run: the key buffer and the held keys emptied. Any thread.
    void _reset_key_state();

    // Whether the user is in the main window itself: no dialog is up (nor one whose answer
    // its command has still to carry out), no question is spoken before its box (the save
    // question with its save, the first start's, an update offer), no save's confirmation
    // is still to be heard and no error box is announced or waits.
    bool _main_window_free() const;
    // The application menu over this window, modal; wxID_OK when a command was chosen.
    int _run_application_menu();

    // Posts `call` to the GUI thread; it runs only while this window is alive.
    void post_to_frame(std::function<void(MyFrame&)> call);

    // The interpreter's LOAD ? and DIR, and LOAD "name" (the thread executing the
    // statement): handed to the program files, which only post.
    void _trigger_load_file_dialog();
    void _handle_load_command(const std::string& filename);

    // ProgramFilesView (program_files_window.cpp)
    std::string editor_program_text() const override;
    void show_program(const std::string& text) override;
    void mark_saved() override { _mark_editor_saved_state(); }
    bool editor_modified() const override { return _editor_dirty; }
    void install_editor_lines() override { _sync_program_from_editor(); }
    bool program_running() const override;
    void hand_prompt_over() override;
    void when_field_released(std::function<void()> then) override;
    std::optional<std::string> loaded_text() const override;
    void set_loaded_text(std::optional<std::string> text) override;
    void say(const std::string& text) override { speak(text); }
    void notify_text(const std::string& text) override { notify(text); }
    void show_error(const std::string& message) override { show_error_dialog(message); }
    void erase_output() override { _erase_output(); }
    void speak_then_heard(const std::string& text, std::function<void()> done) override {
        _speak_nonblocking_with_done(text, std::move(done));
    }
    void announce_mode(std::function<void()> heard) override { _announce_current_mode(std::move(heard)); }
    void back_to_interactive(bool speak_mode, bool announce_ready, std::function<void()> heard) override {
        _reset_to_conversational_mode(speak_mode, announce_ready, std::move(heard));
    }
    void give_prompt_back() override;
    void close_window() override { Close(); }
    std::optional<std::string> choose_program_file() override;
    void focus_prompt() override;
    std::optional<std::string> ask_program_name() override;
    void ask_save_question(const std::string& question, std::function<void(SaveAnswer)> answered) override;

    // CatalogView (catalog_window.cpp)
    CatalogBrowse browse_catalog(const std::string& catalog_url) override;
    bool window_free() const override { return _main_window_free(); }
    void show_error_then(const std::string& message, std::function<void()> then) override;
    void notify_then(const std::string& text, std::function<void()> then) override {
        notify(text, std::move(then));
    }
    void offer_pending_update() override { updates_->offer_after_startup_dialog(); }
    void return_from_dialog(bool command_chosen, bool announce_ready) override {
        _return_from_dialog(command_chosen, announce_ready);
    }
    void offer_save_before_replacing(std::function<void()> replace, std::function<void()> kept) override {
        program_files_->offer_save_before_replacing(std::move(replace), std::move(kept));
    }
    void install_program(std::string text, std::optional<std::vector<VornixBasicLine>> lines,
                         std::optional<std::string> file_path, std::string error_format,
                         std::function<void(bool)> done) override {
        program_files_->install_program(std::move(text), std::move(lines), std::move(file_path),
                                        std::move(error_format), std::move(done));
    }
    void append_output(const std::string& text) override { simple_append(text); }
    void start_run() override { _trigger_run_from_thread(); }
    void report_usage(const std::string& action, const std::string& data) override {
        updates_->report_usage(action, data);
    }

    // UpdateView (update_window.cpp)
    void speak_then(const std::string& text, std::chrono::milliseconds limit,
                    std::function<void()> then) override {
        _speak_then(text, limit, std::move(then));
    }
    std::unique_ptr<CtrlWatch> watch_ctrl() override;
    bool ask_to_install(const std::string& question) override;
    void show_latest_version(const std::string& message) override;
    void show_error_titled(const std::string& message, const std::string& title) override {
        show_error_dialog(message, title);
    }
    void show_error_titled_then(const std::string& message, const std::string& title,
                                std::function<void()> then) override;
    bool end_startup_dialog() override;
    void bring_to_front() override;
    void set_window_enabled(bool enabled) override { Enable(enabled); }
    bool set_startup_speech_guard(bool on) override { return _post_update_speech_guard.exchange(on); }
    bool show_update_notice(const std::string& message) override;
    void open_startup_screen(const std::string& startup_action) override {
        _show_startup_screen(startup_action);
    }

    // A termination request: no close asks the save question any more.
    bool _close_without_questions = false;

    std::shared_ptr<AppServices> services_;
    std::unique_ptr<CommandTable> commands_;
    class EntryHost;
    std::unique_ptr<EntryFieldHost> entry_host_;
    // The first-start question's Ctrl monitor, while the question is asked.
    std::unique_ptr<CtrlMonitor> _ctrl_monitor;
    // The application menu's last opening cue, kept so that it plays to its end.
    std::unique_ptr<MixSound> _menu_cue;
    std::map<CommandId, int> command_ids_;
    std::shared_ptr<MyFrame*> alive_;
    bool shut_down_ = false;

    std::atomic<bool> conversational_mode_{true};  // active_mode is conversational, any thread
    // The window as the run controller sees it (made in conversational.cpp), and the
    // controller; the view is declared first, so that it outlives the controller.
    class RunViewAdapter;
    std::unique_ptr<RunView> _make_run_view();
    std::unique_ptr<RunView> run_view_;
    std::unique_ptr<RunController> run_;
    // The owners of the program files, the catalogue and the updates, with this window as
    // their view.
    std::unique_ptr<ProgramFiles> program_files_;
    std::unique_ptr<UpdateCommands> updates_;
    std::unique_ptr<CatalogCommand> catalog_;
};

}  // namespace vornix
