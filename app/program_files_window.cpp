// The main window as the view of the program files (ProgramFilesView): the editor's text,
// the run's hand-overs, the spoken program chooser, the save dialog and the save question's
// box.
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <thread>

#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "common/gui_post.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/save_question_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace {

// The question's box appears once the question has been spoken, or after this long.
constexpr std::chrono::milliseconds kQuestionSpeechLimit{2000};

}  // namespace

std::string MyFrame::editor_program_text() const { return editor ? editor->GetValue().utf8_string() : std::string(); }

void MyFrame::show_program(const std::string& text) {
    editor->ChangeValue(wxString::FromUTF8(text));
    _mark_editor_saved_state();
}

bool MyFrame::program_running() const { return run_ && run_->program_running(); }

void MyFrame::hand_prompt_over() { run_->hand_prompt_over(); }

void MyFrame::when_field_released(std::function<void()> then) { run_->release_field(std::move(then)); }

std::optional<std::string> MyFrame::loaded_text() const { return run_->last_loaded_text(); }

void MyFrame::set_loaded_text(std::optional<std::string> text) { run_->set_last_loaded_text(std::move(text)); }

void MyFrame::give_prompt_back() {
    if (active_mode == ActiveMode::conversational) _prepare_gui_for_conversational_input();
}

std::optional<std::string> MyFrame::choose_program_file() {
    const std::string title = _("List of saved programs");
    // Set when a command was chosen in the chooser's own application menu; it runs once the
    // chooser has gone.
    auto command_chosen = std::make_shared<bool>(false);
    ProgramOpenDialog chooser(
        this, title, services_->programs_folder(), services_->tts_queue(),
        services_->tts_interrupt_event(), services_->sound_queue(), services_.get(),
        [this, command_chosen] {
            ApplicationMenuDialog menu(this, services_->tts_queue(), services_->sound_queue(),
                                       _application_menu_tree(), [this] { return _play_menu_cue(); });
            *command_chosen = menu.ShowModal() == wxID_OK;
            return *command_chosen;
        });
    // The first entry is selected, and so spoken, once the title has been heard.
    auto title_spoken = std::make_shared<Event>();
    services_->tts_queue().put(SpeechRequest::speak_blocking(title, 56, title_spoken));
    std::thread([title_spoken, dialog = chooser.alive_token()] {
        title_spoken->wait();
        post_to_gui([dialog] {
            if (auto self = dialog.lock()) (*self)->announce_and_select_first_item();
        });
    }).detach();
    if (chooser.ShowModal() == wxID_OK) return chooser.selected_path().value_or(std::string());
    _return_from_dialog(*command_chosen);
    return std::nullopt;
}

void MyFrame::focus_prompt() {
    input_field->SetFocus();
    post_to_frame([](MyFrame& f) {
        if (!f.run_->program_running()) f.input_field->SetFocus();
    });
}

std::optional<std::string> MyFrame::ask_program_name() {
    // The dialog completes the name with ".bas", places it in the programs folder and asks
    // before an existing file is replaced.
    SaveProgramDialog dialog(this, entry_field_host(), services_->programs_folder());
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.get_path().value_or(std::string());
}

void MyFrame::ask_save_question(const std::string& question, std::function<void(SaveAnswer)> answered) {
    // No input reaches the window from before the question is spoken until it is answered:
    // keys typed before the box appears would be carried out meanwhile, or echoed after it.
    Disable();
    try {
        services_->tts_queue().put(SpeechRequest::interrupt());
    } catch (...) {
    }
    auto show_box = [this, question, answered = std::move(answered)] {
        SpeechFrontEnds* front_ends = services_->front_ends();
        // The question is heard to its end while the box is up.
        if (front_ends) front_ends->_tts_begin_critical();
        int answer = wxID_CANCEL;
        try {
            SaveQuestionDialog box(this, question, _("Save changes"));
            // Raised and flagged for the user's attention once the window manager has it.
            std::weak_ptr<MyFrame*> token = alive_;
            wxWindow* raw = &box;
            auto box_alive = std::make_shared<bool>(true);
            post_to_gui_later(std::chrono::milliseconds(100), [token, raw, box_alive] {
                if (!token.lock() || !*box_alive) return;
                raw->Raise();
                if (auto* top = dynamic_cast<wxTopLevelWindow*>(raw)) top->RequestUserAttention();
            });
            answer = box.ShowModal();
            *box_alive = false;
        } catch (...) {
        }
        if (front_ends) front_ends->_tts_end_critical();
        Enable();
        answered(answer == wxID_YES ? SaveAnswer::yes : answer == wxID_NO ? SaveAnswer::no : SaveAnswer::cancel);
    };
    _speak_then(question + " " + _("Press Enter for Yes, N for No, or Escape to Cancel."),
                kQuestionSpeechLimit, std::move(show_box));
}

}  // namespace vornix
