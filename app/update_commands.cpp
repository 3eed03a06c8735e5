// The update checks over the main window: the silent check after start-up, Check for
// updates (Ctrl+U), the offer of a newer version and its installer. The network work runs
// on the workers of UpdateTasks; the GUI thread only asks and is answered by posted calls,
// and the spoken questions never hold it.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <filesystem>
#include <variant>

#include "app/lang.h"
#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "dialogs/error_box.h"
#include "dialogs/program_database_dialog.h"
#include "dialogs/save_question_dialog.h"
#include "net/outside_address.h"
#include "updates/release_key.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The offer's box appears once its question has been heard, or after this long.
constexpr std::chrono::milliseconds kQuestionSpeechLimit{2000};
// The latest-version box and the installer's download wait this long for their speech.
constexpr std::chrono::milliseconds kNoticeSpeechLimit{1500};
// The box is raised and flagged once the window manager has had it for a moment.
constexpr std::chrono::milliseconds kNudgeDelay{100};

const char* const UPDATE_TITLE = N_("Update");

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

// ---------------------------------------------------------------------------------------
// Searching

void MyFrame::_start_update_search(
    std::function<void(MyFrame&, UpdateSearchOutcome, const std::string&)> on_outcome) {
    // The worker gets copies: the settings dialog may replace the settings meanwhile.
    const Settings& settings = services_->settings();
    UpdateTasks::SearchPlan plan;
    plan.server_base = server_base_address(settings);
    plan.update_channel = read_setting(settings, setting::update_channel);
    plan.app_version = APP_VERSION;
    std::weak_ptr<MyFrame*> token = alive_;
    const std::string base = plan.server_base;
    update_tasks_->search(std::move(plan), [token, base, on_outcome](UpdateSearchOutcome outcome) {
        post_to_gui([token, base, on_outcome, outcome = std::move(outcome)]() mutable {
            if (auto self = token.lock()) on_outcome(**self, std::move(outcome), base);
        });
    });
}

void MyFrame::_delayed_update_check() {
    try {
        // Silent: only a newer version is ever heard of.
        _start_update_search([](MyFrame& f, UpdateSearchOutcome outcome, const std::string& base) {
            if (const auto* candidate = std::get_if<UpdateCandidate>(&outcome))
                f._on_startup_update_found(candidate->candidate_version,
                                           base + candidate->installer_path);
        });
    } catch (...) {
        // A check that cannot start is as silent as one that fails.
    }
}

void MyFrame::_on_startup_update_found(const std::string& candidate_version,
                                       const std::string& installer_url) {
    // The user is answering an offer already (from Ctrl+U): it is not asked twice.
    if (update_offer_active_) return;
    _pending_update_args = std::make_pair(candidate_version, installer_url);
    if (wxWindow* startup_dialog = _startup_modal_dlg) {
        _startup_modal_dlg = nullptr;
        _startup_dialog_closed_for_update = true;
        // The opening command posts the offer once the dialog's modal loop has returned.
        if (auto* catalogue = dynamic_cast<ProgramDatabaseDialog*>(startup_dialog))
            catalogue->end_for_update();
        else if (auto* dialog = dynamic_cast<wxDialog*>(startup_dialog); dialog && dialog->IsModal())
            dialog->EndModal(wxID_CANCEL);
        return;
    }
    auto args = std::move(_pending_update_args);
    _pending_update_args.reset();
    if (args) _show_new_version_dialog(args->first, args->second);
}

void MyFrame::_post_pending_update_offer() {
    _startup_dialog_closed_for_update = false;
    auto args = std::move(_pending_update_args);
    _pending_update_args.reset();
    if (!args) return;
    post_to_frame([args = *args](MyFrame& f) { f._show_new_version_dialog(args.first, args.second); });
}

void MyFrame::on_check_update() {
    if (update_installing_) {
        speak(_("Installing, please wait."));
        return;
    }
    // An offer on its way to its box, or a search already asked: its answer comes.
    if (update_offer_active_ || manual_check_running_) return;
    // Until its answer has been given (its box closed, or the offer taken over), a second
    // Ctrl+U adds nothing.
    manual_check_running_ = true;
    _start_update_search([](MyFrame& f, UpdateSearchOutcome outcome, const std::string& base) {
        f._on_manual_check_outcome(std::move(outcome), base);
    });
}

void MyFrame::_on_manual_check_outcome(UpdateSearchOutcome outcome, const std::string& server_base) {
    const std::string title = _(UPDATE_TITLE);
    std::weak_ptr<MyFrame*> token = alive_;
    auto show_error = [this, &title, token](const std::string& message) {
        show_accessible_error(this, message, title, [token] {
            if (auto self = token.lock()) (*self)->manual_check_running_ = false;
        });
    };
    std::visit(Overloaded{
                   [&](const UpdateFetchFailed& failed) {
                       show_error(format_message(_("Unable to check for updates: %s"), {failed.error}));
                   },
                   [&](const UpdateVersionInvalid&) {
                       show_error(_("Invalid version number format on the server."));
                   },
                   [&](const UpdateComparisonFailed&) { show_error(_("Error comparing versions.")); },
                   [&](const NoNewerVersion&) { _announce_latest_version(); },
                   [&](const UpdateCandidate& candidate) {
                       manual_check_running_ = false;
                       _show_new_version_dialog(candidate.candidate_version,
                                                server_base + candidate.installer_path);
                   },
               },
               outcome);
}

CtrlMonitor* MyFrame::_start_update_ctrl_monitor() {
    _update_ctrl_monitor = std::make_unique<CtrlMonitor>([this] { _stop_speech_for_ctrl(); });
    return _update_ctrl_monitor.get();
}

void MyFrame::_stop_update_ctrl_monitor(CtrlMonitor* monitor) {
    // Only the monitor of the speech that has ended: a later question may have its own.
    if (_update_ctrl_monitor.get() == monitor) _update_ctrl_monitor.reset();
}

void MyFrame::_announce_latest_version() {
    const std::string message = format_message(_("You are using the latest version %s."), {APP_VERSION});
    CtrlMonitor* monitor = _start_update_ctrl_monitor();
    _speak_then(message + " " + _("Press Enter."), kNoticeSpeechLimit, [this, message, monitor] {
        _stop_update_ctrl_monitor(monitor);
        {
            wxGenericMessageDialog box(this, wxString::FromUTF8(message),
                                       wxString::FromUTF8(_(UPDATE_TITLE)), wxOK | wxICON_INFORMATION);
            box.ShowModal();
        }
        manual_check_running_ = false;
        post_to_frame([](MyFrame& f) { f._reset_to_conversational_mode(); });
    });
}

// ---------------------------------------------------------------------------------------
// The offer

void MyFrame::_show_new_version_dialog(const std::string& candidate_version,
                                       const std::string& installer_url) {
    if (update_offer_active_) return;
    update_offer_active_ = true;
    try {
        services_->tts_queue().put(SpeechRequest::interrupt());
    } catch (...) {
    }
    const std::string question = format_message(
        _("A new version %s is available. Do you want to install it?"), {candidate_version});
    CtrlMonitor* monitor = _start_update_ctrl_monitor();
    _speak_then(question + " " + _("Press Enter for Yes or Escape for No."), kQuestionSpeechLimit,
                [this, question, installer_url, monitor] {
                    _stop_update_ctrl_monitor(monitor);
                    _ask_update_question(question, installer_url);
                });
}

void MyFrame::_ask_update_question(const std::string& question, const std::string& installer_url) {
    SpeechFrontEnds* front_ends = services_->front_ends();
    // The question is heard to its end while the box is up.
    if (front_ends) front_ends->_tts_begin_critical();
    int answer = wxID_NO;
    try {
        // Enter answers Yes whichever button has the focus; Escape, No, Cancel and the
        // close box all refuse.
        SaveQuestionDialog box(this, question, _(UPDATE_TITLE));
        wxWeakRef<wxWindow> shown(&box);
        post_to_gui_later(kNudgeDelay, [shown] {
            if (!shown) return;
            shown->Raise();
            if (auto* top = dynamic_cast<wxTopLevelWindow*>(shown.get())) top->RequestUserAttention();
        });
        answer = box.ShowModal();
    } catch (...) {
    }
    if (front_ends) front_ends->_tts_end_critical();
    if (answer != wxID_YES) {
        update_offer_active_ = false;
        post_to_frame([](MyFrame& f) { f._reset_to_conversational_mode(); });
        return;
    }
    _install_update(installer_url);
}

void MyFrame::_install_update(const std::string& installer_url) {
    update_installing_ = true;
    try {
        services_->tts_queue().put(SpeechRequest::interrupt());
    } catch (...) {
    }
    _speak_then(_("Installing, please wait."), kNoticeSpeechLimit, [this, installer_url] {
        InstallerPlan plan;
        plan.installer_url = installer_url;
        plan.public_key =
            installer_public_key(read_setting(services_->settings(), setting::update_public_key));
        std::error_code no_temp;
        plan.download_parent = std::filesystem::temp_directory_path(no_temp).string();
        if (no_temp) plan.download_parent = "/tmp";
        std::weak_ptr<MyFrame*> token = alive_;
        update_tasks_->install(std::move(plan), [token](InstallerResult result) {
            post_to_gui([token, result = std::move(result)] {
                if (auto self = token.lock()) (*self)->_on_installer_result(result);
            });
        });
    });
}

void MyFrame::_on_installer_result(const InstallerResult& result) {
    update_installing_ = false;
    update_offer_active_ = false;
    if (result.started) {
        // The installer runs on its own; the application closes as the close button does,
        // so a modified program is offered for saving first.
        post_to_frame([](MyFrame& f) { f.Close(); });
        return;
    }
    show_error_dialog(format_message(_("Error downloading or launching the installer: %s"),
                                     {result.error}),
                      _(UPDATE_TITLE));
}

}  // namespace vornix
