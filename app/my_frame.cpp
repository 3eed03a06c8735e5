#include "app/my_frame.h"

#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>

#include "app/lang.h"
#include "app/speech.h"
#include "audio/sound_mixer.h"
#include "audio/speech_front_ends.h"
#include "basic/program_line.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/language.h"
#include "common/paths.h"
#include "common/text.h"
#include "net/https_client.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

std::string wx_to_utf8(const wxString& text) { return text.utf8_string(); }

}  // namespace

bool has_post_update_flag(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::string(argv[i]) == "--post-update-focus") return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Construction

MyFrame::MyFrame(std::shared_ptr<AppServices> services, const std::string& title,
                 bool is_post_update_restart_arg)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxSize(800, 600)),
      services_(std::move(services)),
      alive_(std::make_shared<MyFrame*>(this)) {
    // Relative paths used later (help pages) are taken from the program's folder.
    {
        std::error_code ec;
        std::filesystem::current_path(get_app_dir(), ec);
    }
    std::weak_ptr<MyFrame*> token = alive_;
    // Errors of the settings from now on are shown in this window's error box, notices in
    // its output area.
    services_->set_error_reporter([token](const std::string& message) {
        if (auto self = token.lock()) (*self)->show_error_dialog(message);
    });
    services_->set_output_sink([token](const std::string& text) {
        if (auto self = token.lock()) (*self)->simple_append(text);
    });
    const Settings& settings = services_->settings();
    _make_owners(is_post_update_restart_arg);

    active_mode = ActiveMode::conversational;
    _mode_before_run = ActiveMode::conversational;
    key_echo.set_mode(KeyEchoMode::voice);
    _build_owners();

    pronunciation_map.clear();
    LanguageFiles files = reload_language_files(
        get_language(), [this](const std::string& message) { post_notify(message); },
        [this](const std::string& table_path) {
            braille_->load_table(table_path, [this](const std::string& message) { post_notify(message); });
        });
    pronunciation_map = std::move(files.pronunciation_map);

    _build_controls();
    _build_output_console();
    _build_command_table();
    init_menu();
    _set_accelerators();

    Centre();
    Show();

    // The silent update check, once per start; a failure to read the setting or to arrange
    // the timer leaves it out.
    try {
        if (read_setting(settings, setting::check_updates_on_start)) {
            post_to_gui_later(std::chrono::milliseconds(800), [token] {
                if (auto self = token.lock()) (*self)->updates_->check_silently();
            });
        }
    } catch (...) {
    }
    post_to_gui_later(std::chrono::milliseconds(2000), [token] {
        if (auto self = token.lock()) (*self)->updates_->report_usage("app_start", APP_VERSION);
    });
    const bool first_run_after_update = read_setting(settings, setting::first_run_after_update);
    if (first_run_after_update) post_to_frame([](MyFrame& f) { f.updates_->show_post_update_notice(); });
    if (services_->is_first_run()) post_to_frame([](MyFrame& f) { f._show_first_run_dialog(); });

    run_view_ = _make_run_view();
    RunController::Services run_services;
    run_services.interpreter = &services_->interpreter();
    run_services.tts_queue = &services_->tts_queue();
    run_services.put_sound = [this](SoundRequest request) { _put_sound(std::move(request)); };
    run_services.memory_map = &services_->memory_map();
    run_services.pause_event = &services_->pause_event();
    run_services.tts_interrupt_event = [this] { return services_->tts_interrupt_event(); };
    run_services.settings = [this] { return _run_settings(); };
    run_ = std::make_unique<RunController>(std::move(run_services), *run_view_);
    _bind_events();

    input_field->SetFocus();
    // The start-up screen: with "startupaction" "menu" the application menu opens, with
    // "catalog" the program catalogue, and the conversational loop waits for it to close,
    // then says neither the name nor "Ready".
    const std::string startup_action = get_startup_action(settings);
    const bool startup_screen = startup_action == "menu" || startup_action == "catalog";
    RunController::StartOptions start;
    start.app_name = get_app_name();
    // After the installer's restart the post-update notice takes the announcement's place;
    // a restart without it (the same version installed again) still says that it started.
    start.quiet = (updates_->post_update_restart() && first_run_after_update) || startup_screen;
    start.announcement_nonblocking = [this] { return _post_update_speech_guard.load(); };
    run_->start(std::move(start));
    if (!startup_screen)
        run_->release_startup();
    else if (!first_run_after_update)
        post_to_frame([startup_action](MyFrame& f) { f._show_startup_screen(startup_action); });
}

MyFrame::~MyFrame() {
    // A window destroyed without its close handler (a test, a failed start) still stops
    // its threads before the members they use go away.
    _shut_down();
}

void MyFrame::_build_controls() {
    panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    editor = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_RICH2 | wxWANTS_CHARS);
    sizer->Add(editor, 1, wxEXPAND | wxALL, 5);
    _editor_last_saved_text = wx_to_utf8(editor->GetValue());
    _editor_dirty = false;
    output_text = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    sizer->Add(output_text, 1, wxEXPAND | wxALL, 5);
    input_field = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER);
    sizer->Add(input_field, 0, wxEXPAND | wxALL, 5);
    key_sink = new RunKeySink(panel, {[this](wxKeyEvent& event) { on_run_key_down(event); },
                                      [this](wxKeyEvent& event) { on_run_key_up(event); },
                                      [this](wxKeyEvent& event) { on_run_char(event); }});
    sizer->Add(key_sink, 0, wxLEFT, 5);
    panel->SetSizer(sizer);
}

void MyFrame::_make_owners(bool is_post_update_restart) {
    ProgramFiles::Services files;
    files.interpreter = &services_->interpreter();
    files.tts_queue = &services_->tts_queue();
    files.programs_folder = services_->programs_folder();
    program_files_ = std::make_unique<ProgramFiles>(std::move(files), static_cast<ProgramFilesView&>(*this));
    UpdateCommands::Services updates;
    updates.settings = &services_->settings();
    updates.tts_queue = &services_->tts_queue();
    updates.save_settings = [this] { return services_->save_settings(); };
    updates.app_version = APP_VERSION;
    updates.post_update_restart = is_post_update_restart;
    updates_ = std::make_unique<UpdateCommands>(std::move(updates), static_cast<UpdateView&>(*this));
    CatalogCommand::Services catalog;
    catalog.settings = &services_->settings();
    catalog.tts_queue = &services_->tts_queue();
    catalog_ = std::make_unique<CatalogCommand>(std::move(catalog), static_cast<CatalogView&>(*this));
}

void MyFrame::_trigger_load_file_dialog() { program_files_->request_chooser(); }

void MyFrame::_handle_load_command(const std::string& filename) { program_files_->request_load(filename); }

RunSettings MyFrame::_run_settings() const {
    const Settings& settings = services_->settings();
    RunSettings run;
    run.announce_running_on_start = read_setting(settings, setting::announce_running_on_start);
    run.set_conversational_after_run = read_setting(settings, setting::set_conversational_after_run);
    run.after_run_action = read_setting(settings, setting::after_run_action);
    run.startup_action = get_startup_action(settings);
    return run;
}

void MyFrame::_bind_events() {
    Bind(wxEVT_CHAR, &MyFrame::on_key_event, this);
    Bind(wxEVT_KEY_DOWN, &MyFrame::on_key_event, this);
    Bind(wxEVT_KEY_UP, &MyFrame::on_key_event, this);
    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::on_close, this);
    Bind(wxEVT_ACTIVATE, &MyFrame::on_activate, this);
    input_field->Bind(wxEVT_CHAR, &MyFrame::on_input_field_char, this);
    input_field->Bind(wxEVT_KEY_DOWN, &MyFrame::on_input_field_key_down, this);
    input_field->Bind(wxEVT_KEY_UP, &MyFrame::on_input_field_key_up, this);
    input_field->Bind(wxEVT_TEXT, &MyFrame::on_input_field_text, this);
    editor->Bind(wxEVT_KEY_DOWN, &MyFrame::on_editor_key_down, this);
    editor->Bind(wxEVT_CHAR, &MyFrame::on_editor_char, this);
    editor->Bind(wxEVT_KEY_UP, &MyFrame::on_editor_key_up, this);
    editor->Bind(wxEVT_TEXT, &MyFrame::on_editor_text, this);
}

void MyFrame::post_to_frame(std::function<void(MyFrame&)> call) {
    std::weak_ptr<MyFrame*> token = alive_;
    post_to_gui([token, call = std::move(call)] {
        if (auto self = token.lock()) call(**self);
    });
}

// ---------------------------------------------------------------------------------------
// Speech

void MyFrame::speak(const std::optional<std::string>& text) { services_->speak(text); }

void MyFrame::announce(const std::string& text, double pitch) { services_->announce(text, pitch); }

void MyFrame::notify(const std::string& text, std::function<void()> callback) {
    services_->notify(text, std::move(callback));
}

void MyFrame::post_notify(const std::string& text) {
    post_to_frame([text](MyFrame& f) { f.notify(text); });
}

Event* MyFrame::owner_tts_interrupt_event() { return services_->tts_interrupt_event(); }

void MyFrame::show_error_dialog(const std::string& message, const std::optional<std::string>& title) {
    show_accessible_error(this, message, title);
}

void MyFrame::simple_append(const std::string& text) {
    if (!output_area_ || text.empty()) return;
    // The program's output gathered before this text comes first.
    if (output_console_) output_console_->flush_pending();
    output_area_->simple_append(text);
}

// ---------------------------------------------------------------------------------------
// Event handlers

// The window's own keys go on as usual: a run's keys reach the key sink, the editor's its
// own handlers (editor_keys.cpp).
void MyFrame::on_key_event(wxKeyEvent& event) { event.Skip(); }

void MyFrame::on_editor_text(wxCommandEvent& event) {
    _update_editor_dirty();
    event.Skip();
}

void MyFrame::_update_editor_dirty() {
    if (!editor) return;
    const std::string text = wx_to_utf8(editor->GetValue());
    // Any difference counts, also in blanks and line breaks, except between two texts that
    // hold nothing but white space.
    _editor_dirty = text != _editor_last_saved_text &&
                    !(is_blank(text) && is_blank(_editor_last_saved_text));
}

void MyFrame::on_activate(wxActivateEvent& event) {
    // During a run the focus stays where the run put it (the key sink, or the field of a
    // waiting INPUT).
    if (event.GetActive() && !(run_ && run_->program_running())) {
        post_to_frame([](MyFrame& f) {
            if (f.run_->program_running()) return;
            if (f.active_mode == ActiveMode::editor)
                f.editor->SetFocus();
            else
                f.input_field->SetFocus();
        });
    }
    event.Skip();
}

void MyFrame::_mark_editor_saved_state() {
    _editor_last_saved_text = wx_to_utf8(editor->GetValue());
    _editor_dirty = false;
}

// ---------------------------------------------------------------------------------------
// Closing

void MyFrame::on_close(wxCloseEvent& event) {
    if (_close_phase_stop_run()) {
        // Not vetoed: the run's end closes the window again.
        return;
    }
    // A close that cannot be refused (the system's, or a forced one) asks nothing, nor does
    // the close after a termination request once the run it stopped has ended.
    if (event.CanVeto() && !_close_without_questions && !_close_phase_offer_save()) {
        event.Veto();
        return;
    }
    _shut_down();
    Destroy();
}

void MyFrame::close_without_questions(int attempt) {
    if (shut_down_) return;
    _close_without_questions = true;
    // An open modal dialog's loop is still on the stack: each one is cancelled, and the
    // close follows once their loops have returned (what they do after a cancel, such as
    // another box, is cancelled in turn; after two seconds the close goes on regardless).
    constexpr int kModalAttempts = 40;
    bool modal_open = false;
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
            dialog->EndModal(wxID_CANCEL);
            modal_open = true;
        }
    }
    if (modal_open && attempt < kModalAttempts) {
        post_to_gui_later(std::chrono::milliseconds(50), [token = std::weak_ptr<MyFrame*>(alive_), attempt] {
            if (auto self = token.lock()) (*self)->close_without_questions(attempt + 1);
        });
        return;
    }
    Close(true);
}

void MyFrame::on_exit_command() {
    // Exit runs the same sequence as the close button, save question included.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
    close.SetEventObject(this);
    close.SetCanVeto(true);
    on_close(close);
}

bool MyFrame::_close_phase_offer_save() { return program_files_->offer_save_before_closing(); }

bool MyFrame::_close_phase_stop_run() {
    // Only a program run defers the close: its end report closes the window again. A direct
    // command of the conversational loop has no such report; the shutdown releases it.
    return run_ && run_->request_close();
}

void MyFrame::_shut_down() {
    if (shut_down_) return;
    shut_down_ = true;
    // From here on no posted call reaches this window.
    alive_.reset();
    services_->set_error_reporter({});
    services_->set_output_sink({});
    // The owners' posted calls find nothing to reach; the update searches and an
    // installer's download are cut short, and nothing is started once the window has gone.
    if (program_files_) program_files_->close();
    if (catalog_) catalog_->close();
    if (updates_) updates_->close();
    // Freed while the mixer is still open.
    _menu_cue.reset();
    // Release the conversational loop and a run: a direct command or program stops at its
    // next step, a waiting INPUT returns, every wait for speech gives up.
    if (run_) run_->close();
    // The services stop the interpreter and the workers in order; the loop's and the run's
    // threads are joined after the workers, before the memory is saved.
    services_->shut_down([this] {
        if (run_) run_->join();
        // Downloads still running are cut short; their completions are never posted.
        stop_https_transfers();
    });
}

// ---------------------------------------------------------------------------------------
// Interpreter callbacks. Most window behaviour behind them comes with the console
// subsystem; what is here shows and speaks plainly.

void MyFrame::_build_output_console() {
    // A positioned write changes what the virtual screen shows while it is open.
    output_area_ = std::make_shared<OutputAreaView>(output_text, [this] {
        if (program_keys_->screen_active()) program_keys_->sync_screen();
    });
    OutputConsole::Services services;
    services.tts_queue = &services_->tts_queue();
    services.sound_queue = &services_->sound_queue();
    services.output_mode = [this] { return services_->interpreter().output_mode(); };
    services.set_pitch_period = [this](int p) { services_->interpreter().set_pitch_period(p); };
    services.closing = [this] { return run_ && run_->closing(); };
    output_console_ = std::make_unique<OutputConsole>(std::move(services), output_area_);
}

void MyFrame::_display_output(const std::string& text, const OutputOptions& options) {
    if (run_ && run_->closing()) return;
    output_console_->_display_output(text, options);
}

void MyFrame::_erase_output() { output_console_->_erase_output(); }

void MyFrame::_update_editor_display() {
    post_to_frame([](MyFrame& f) { f._update_editor_on_main_thread(); });
}

void MyFrame::_update_editor_on_main_thread() {
    std::u32string listing;
    // One consistent copy: the conversational loop may already change the lines again.
    for (const auto& line : services_->interpreter().program()) {
        if (!listing.empty()) listing += U'\n';
        listing += line.to_text();
    }
    const long caret = editor->GetInsertionPoint();
    editor->ChangeValue(wxString::FromUTF8(u32_to_utf8(listing)));
    editor->SetInsertionPoint(std::min(caret, editor->GetLastPosition()));
    // ChangeValue raises no text event: the modified state is worked out here, or a
    // program typed line by line would count as saved.
    _update_editor_dirty();
}

void MyFrame::_clear_program_display() {
    post_to_frame([](MyFrame& f) {
        f.editor->Clear();
        f._editor_last_saved_text.clear();
        f._editor_dirty = false;
        f.program_files_->set_current_file(std::nullopt);
    });
}

void MyFrame::_sync_program_from_editor() {
    try {
        std::string text;
        if (wxThread::IsMain()) {
            text = wx_to_utf8(editor->GetValue());
        } else {
            auto read = std::make_shared<Event>();
            auto result = std::make_shared<std::string>();
            post_to_frame([read, result](MyFrame& f) {
                *result = wx_to_utf8(f.editor->GetValue());
                read->set();
            });
            std::weak_ptr<MyFrame*> token = alive_;
            while (!read->wait(std::chrono::milliseconds(50)))
                if (token.expired()) return;  // the window closed; nothing to load
            text = *result;
        }
        std::vector<VornixBasicLine> kept;
        for (auto& line : utf8_text_to_lines(text))
            if (line.line_number && *line.line_number >= 0) kept.push_back(std::move(line));
        services_->interpreter().reset();
        if (kept.empty()) return;
        services_->interpreter().load_program(kept);
    } catch (const std::exception& error) {
        post_notify(format_message(_("Critical error in sync_program_from_editor: %s"),
                                   {error.what()}));
    }
}

void MyFrame::_on_program_saved_from_command(const std::string&) {
    // SAVE wrote the interpreter's lines: the editor counts as saved only when it shows
    // exactly those lines (not when it holds changes the interpreter has not got).
    std::vector<std::string> saved;
    for (const auto& line : services_->interpreter().program())
        saved.push_back(u32_to_utf8(line.to_text()));
    post_to_frame([saved](MyFrame& f) {
        std::string text = wx_to_utf8(f.editor->GetValue());
        if (!text.empty() && text.back() == '\n') text.pop_back();
        std::vector<std::string> shown;
        for (size_t start = 0;;) {
            const size_t end = text.find('\n', start);
            shown.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (shown == saved || (saved.empty() && text.empty())) f._mark_editor_saved_state();
    });
}

void MyFrame::_quit_app_from_interpreter() {
    post_to_frame([](MyFrame& f) { f.Close(); });
}


}  // namespace vornix
