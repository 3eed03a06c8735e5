// The main window's program files: the open command with its spoken chooser, LOAD by name,
// the two loaders, saving with Ctrl+S and Ctrl+Shift+S, and the question whether to save a
// modified program.
//
// Threads: GUI thread, except the loaders' bodies (a worker each) and the interpreter's
// callbacks (the thread executing the statement), which only post. A worker reaches the
// window only through posted calls that check the window's alive token; it waits for its
// speech itself, never on the GUI thread.
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <thread>

#include "app/my_frame.h"
#include "audio/speech_front_ends.h"
#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/program_file.h"
#include "basic/program_listing.h"
#include "common/atomic_file.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/program_paths.h"
#include "common/text.h"
#include "dialogs/application_menu_dialog.h"
#include "dialogs/program_open_dialog.h"
#include "dialogs/save_program_dialog.h"
#include "dialogs/save_question_dialog.h"
// After the wxWidgets headers, so that `_` is this system's function.
#include "common/i18n.h"

namespace vornix {

namespace fs = std::filesystem;

namespace {

// How often a worker waiting for its speech looks whether the window is still there.
constexpr std::chrono::milliseconds kAlivePoll{20};
// The question's box appears once the question has been spoken, or after this long.
constexpr std::chrono::milliseconds kQuestionSpeechLimit{2000};
// The confirmation of a save follows the save this long after, once the GUI thread has
// handled what the save left waiting.
constexpr int kSavedAnnouncementDelayMs = 50;

std::string base_name(const std::string& path) { return fs::path(path).filename().string(); }

// Nothing was saved: `not_saved` (if any) runs now; false, for the save's result.
bool not_saved_now(const std::function<void()>& not_saved) {
    if (not_saved) not_saved();
    return false;
}

std::string listing_of(const std::vector<VornixBasicLine>& lines) {
    std::string text;
    for (const VornixBasicLine& line : lines) text += u32_to_utf8(line.to_text()) + "\n";
    return text;
}

// The error's own text: a BasicError's message, the system's description otherwise.
std::string error_text(const std::exception& error) {
    if (const auto* basic = dynamic_cast<const BasicError*>(&error)) return basic->message();
    return error.what();
}

// A worker's line of output: shown in the output area and spoken at the interpreter's
// pitch; returns once it has been heard, or when the window has gone.
void say_and_wait(const std::weak_ptr<MyFrame*>& frame, AppServices& services,
                  const std::string& text) {
    post_to_gui([frame, text] {
        if (auto self = frame.lock()) (*self)->show_output_line(text);
    });
    auto done = std::make_shared<Event>();
    services.tts_queue().put(
        SpeechRequest::speak_blocking(text, services.interpreter().pitch_period(), done));
    while (!done->wait(kAlivePoll))
        if (frame.expired()) return;
}

// Runs `call` on the GUI thread while the window lives and waits until it has said whether
// the worker goes on; false also when the window has gone.
bool ask_gui(const std::weak_ptr<MyFrame*>& frame,
             std::function<void(MyFrame&, std::function<void(bool)>)> call) {
    struct Answer {
        Event done;
        std::atomic<bool> ok{false};
    };
    auto answer = std::make_shared<Answer>();
    post_to_gui([frame, answer, call] {
        auto self = frame.lock();
        if (!self) return;
        call(**self, [answer](bool ok) {
            answer->ok = ok;
            answer->done.set();
        });
    });
    while (!answer->done.wait(kAlivePoll))
        if (frame.expired()) return false;
    return answer->ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Refusals and the question

bool MyFrame::_refuse_during_run(const std::string& reason) {
    if (!run_ || !run_->program_running()) return false;
    speak(reason);
    return true;
}

bool MyFrame::_has_unsaved_program() const {
    if (!editor) return false;
    return _editor_dirty && !is_blank(editor->GetValue().utf8_string());
}

void MyFrame::_ask_save_question(const std::string& question, std::function<void(int)> answered) {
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
        answered(answer);
    };
    _speak_then(question + " " + _("Press Enter for Yes, N for No, or Escape to Cancel."),
                kQuestionSpeechLimit, std::move(show_box));
}

// ---------------------------------------------------------------------------------------
// The open command and LOAD by name

void MyFrame::_trigger_load_file_dialog() {
    if (run_->program_running()) {
        post_to_frame([](MyFrame& f) {
            f._refuse_during_run(_("Cannot open a program while a program is running."));
        });
        return;
    }
    run_->hand_prompt_over();
    post_to_frame([](MyFrame& f) { f.load_file(); });
}

void MyFrame::_handle_load_command(const std::string& filename) {
    if (run_->program_running()) {
        post_to_frame([](MyFrame& f) {
            f._refuse_during_run(_("Cannot open a program while a program is running."));
        });
        return;
    }
    run_->hand_prompt_over();
    post_to_frame([filename](MyFrame& f) { f._handle_load_command_on_main_thread(filename); });
}

void MyFrame::_handle_load_command_on_main_thread(const std::string& filename) {
    if (_refuse_during_run(_("Cannot open a program while a program is running."))) return;
    const std::optional<std::string> found =
        find_program_file(load_candidates(services_->programs_folder(), filename));
    if (found) {
        open_program_file(*found);
        return;
    }
    // Heard to its end before the prompt, whose "Ready" is then the only one.
    const std::string text = format_message(_("ERROR: File '%s' not found."), {filename});
    std::thread([frame = std::weak_ptr<MyFrame*>(alive_), services = services_, text] {
        say_and_wait(frame, *services, text);
        post_to_gui([frame] {
            if (auto self = frame.lock()) (*self)->_reset_to_conversational_mode();
        });
    }).detach();
}

void MyFrame::load_file() {
    if (_refuse_during_run(_("Cannot open a program while a program is running."))) return;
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
    const int result = chooser.ShowModal();
    if (result == wxID_OK) {
        if (const auto& path = chooser.selected_path(); path && !path->empty()) open_program_file(*path);
    } else {
        _return_from_dialog(*command_chosen);
    }
    input_field->SetFocus();
    post_to_frame([](MyFrame& f) {
        if (!f.run_->program_running()) f.input_field->SetFocus();
    });
}

void MyFrame::open_program_file(const std::string& path) {
    _offer_save_before_replacing([this, path] {
        std::weak_ptr<MyFrame*> frame = alive_;
        if (lower_extension(path) == ".bas")
            std::thread(&MyFrame::_load_program_in_background, frame, services_, path).detach();
        else
            std::thread(&MyFrame::_load_text_program_in_background, frame, services_, path).detach();
    });
}

void MyFrame::_offer_save_before_replacing(std::function<void()> replace, std::function<void()> kept) {
    if (!_has_unsaved_program()) {
        replace();
        return;
    }
    // Another program would replace the modified one: the user says first whether to save it.
    // A close while the question (or the save after it) is open is refused instead of
    // stacking a second question over it.
    _close_prompt_active = true;
    _ask_save_question(
        _("Program has been modified. Do you want to save it before opening another program?"),
        [this, replace = std::move(replace), kept = std::move(kept)](int answer) {
            if (answer == wxID_YES) {
                // Once the save has been confirmed; a program modified again meanwhile is
                // asked about again. Nothing saved (a cancelled name, or a failure that was
                // reported): nothing opens, and the prompt that LOAD "name" handed over
                // comes back, as after Cancel.
                // Kept: once what the save said of it has been heard.
                const bool saved = on_save_program(
                    [this, replace, kept] { _offer_save_before_replacing(replace, kept); }, kept);
                _close_prompt_active = false;
                if (!saved && active_mode == ActiveMode::conversational) _prepare_gui_for_conversational_input();
                return;
            }
            _close_prompt_active = false;
            if (answer == wxID_NO) {
                replace();
                return;
            }
            _reset_to_conversational_mode(true, true, std::move(kept));
        });
}

// ---------------------------------------------------------------------------------------
// The loaders

void MyFrame::_load_parsed_bas_into_interpreter(std::vector<VornixBasicLine> lines_list) {
    VornixInterpreter& interpreter = services_->interpreter();
    interpreter.reset();
    if (!lines_list.empty()) interpreter.load_program(std::move(lines_list));
}

void MyFrame::install_program(std::string text, std::optional<std::vector<VornixBasicLine>> lines,
                              std::optional<std::string> file_path, std::string error_format,
                              std::function<void(bool)> done) {
    if (_refuse_during_run(_("Cannot open a program while a program is running."))) {
        done(false);
        return;
    }
    // A direct INPUT lets the field go and the direct command ends before the program is
    // replaced under it.
    run_->release_field([this, text = std::move(text), lines = std::move(lines),
                         file_path = std::move(file_path), error_format = std::move(error_format),
                         done = std::move(done)]() mutable {
        if (lines) {
            try {
                // Called once: the lines go into the program; only their presence is asked after.
                _load_parsed_bas_into_interpreter(std::move(*lines));
            } catch (const std::exception& error) {
                // The interpreter holds part of the file now: a run or a save converts the
                // editor's text again instead of taking that program for the editor's.
                run_->set_last_loaded_text(std::nullopt);
                show_error_dialog(format_message(error_format, {error_text(error)}));
                done(false);
                return;
            }
        }
        current_program_filename = file_path;
        editor->ChangeValue(wxString::FromUTF8(text));
        _mark_editor_saved_state();
        if (lines)
            run_->set_last_loaded_text(text);
        else
            _sync_program_from_editor();
        done(true);
    });
}

void MyFrame::_load_program_in_background(std::weak_ptr<MyFrame*> frame,
                                          std::shared_ptr<AppServices> services,
                                          std::string pathname) {
    auto post = [frame](std::function<void(MyFrame&)> call) {
        post_to_gui([frame, call] {
            if (auto self = frame.lock()) call(**self);
        });
    };
    const std::string name = base_name(pathname);
    post([](MyFrame& f) { f._erase_output(); });
    ParsedProgramFile parsed;
    try {
        parsed = parse_bas_file(pathname);
    } catch (const std::exception& error) {
        post([text = error_text(error)](MyFrame& f) {
            f.show_error_dialog(format_message(_("ERROR parsing file: %s"), {text}));
        });
        return;
    }
    std::string listing = listing_of(parsed.lines_list);
    const bool installed = ask_gui(
        frame, [listing, lines = std::move(parsed.lines_list), pathname](
                   MyFrame& f, std::function<void(bool)> done) mutable {
            f.install_program(listing, std::move(lines), pathname, _("ERROR parsing file: %s"),
                              std::move(done));
        });
    if (!installed) return;
    if (!parsed.parsing_errors.empty()) {
        say_and_wait(frame, *services,
                     format_named(_("File '%(filename)s' loaded with %(count)s error(s):"),
                                  {{"filename", name},
                                   {"count", std::to_string(parsed.parsing_errors.size())}}));
        for (const std::string& message : parsed.parsing_errors)
            say_and_wait(frame, *services, " - " + message);
    } else {
        say_and_wait(frame, *services, format_message(_("File '%s' loaded successfully."), {name}));
    }
    post([](MyFrame& f) { f._reset_to_conversational_mode(); });
}

void MyFrame::_load_text_program_in_background(std::weak_ptr<MyFrame*> frame,
                                               std::shared_ptr<AppServices> services,
                                               std::string pathname) {
    std::string text;
    try {
        text = decode_listing(read_file(pathname));
    } catch (const std::exception& error) {
        post_to_gui([frame, what = std::string(error.what())] {
            if (auto self = frame.lock())
                (*self)->show_error_dialog(format_message(_("ERROR loading text file: %s"), {what}));
        });
        return;
    }
    const bool installed = ask_gui(frame, [text, pathname](MyFrame& f, std::function<void(bool)> done) {
        f.install_program(text, std::nullopt, pathname, _("ERROR loading text file: %s"),
                          std::move(done));
    });
    if (!installed) return;
    say_and_wait(frame, *services,
                 format_message(_("Text file '%s' loaded into the editor."), {base_name(pathname)}));
    post_to_gui([frame] {
        if (auto self = frame.lock()) (*self)->_reset_to_conversational_mode();
    });
}

// ---------------------------------------------------------------------------------------
// Saving

bool MyFrame::on_save_program(std::function<void()> after_saved, std::function<void()> not_saved) {
    if (_refuse_during_run(_("Cannot save while a program is running."))) return not_saved_now(not_saved);
    if (!current_program_filename || current_program_filename->empty())
        return on_save_program_as(std::move(after_saved), std::move(not_saved));
    if (!_save_program_to_path(*current_program_filename)) return not_saved_now(not_saved);
    _announce_saved_soon(std::move(after_saved));
    return true;
}

bool MyFrame::on_save_program_as(std::function<void()> after_saved, std::function<void()> not_saved) {
    if (_refuse_during_run(_("Cannot save while a program is running."))) return not_saved_now(not_saved);
    std::optional<std::string> path;
    {
        // The dialog completes the name with ".bas", places it in the programs folder and
        // asks before an existing file is replaced.
        SaveProgramDialog dialog(this, entry_field_host(), services_->programs_folder());
        if (dialog.ShowModal() != wxID_OK) {
            _speak_nonblocking_with_done(_("Cancelled"), [this, not_saved = std::move(not_saved)] {
                _announce_current_mode(not_saved);
            });
            return false;
        }
        path = dialog.get_path();
    }
    if (!path || path->empty()) return not_saved_now(not_saved);
    // The name becomes current only once the file holds the program: after a failure the
    // program keeps the file it had, or none, so that Yes to the save question asks for a
    // name again instead of failing on the same one for ever.
    if (!_save_program_to_path(*path)) return not_saved_now(not_saved);
    current_program_filename = *path;
    _announce_saved_soon(std::move(after_saved));
    return true;
}

void MyFrame::_announce_saved_soon(std::function<void()> after_saved) {
    ++saves_being_confirmed_;
    // The name is the saved file's, even when another program has its place by the time
    // the confirmation is said.
    post_to_gui_later(std::chrono::milliseconds(kSavedAnnouncementDelayMs),
                      [token = std::weak_ptr<MyFrame*>(alive_),
                       name = base_name(*current_program_filename),
                       after_saved = std::move(after_saved)]() mutable {
                          if (auto self = token.lock())
                              (*self)->_announce_saved(name, std::move(after_saved));
                      });
}

void MyFrame::_announce_saved(const std::string& name, std::function<void()> after_saved) {
    _speak_nonblocking_with_done(format_message(_("Program saved to '%s'."), {name}),
                                 [this, after_saved = std::move(after_saved)] {
                                     if (after_saved) {
                                         --saves_being_confirmed_;
                                         after_saved();
                                         return;
                                     }
                                     // The mode, too, is heard before what waits for it.
                                     _announce_current_mode([this] { --saves_being_confirmed_; });
                                 });
}

bool MyFrame::_save_program_to_path(const std::string& path) {
    try {
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty()) fs::create_directories(folder);
        const std::string text = editor->GetValue().utf8_string();
        if (lower_extension(path) == ".txt") {
            write_file_atomically(path, encode_listing(text));
            _mark_editor_saved_state();
            return true;
        }
        VornixInterpreter& interpreter = services_->interpreter();
        Bytes bytes;
        bool converted = false;
        {
            const auto& loaded = run_->last_loaded_text();
            // The installed program came from this text: its lines keep their file's bytes.
            std::optional<Bytes> installed;
            if (loaded && *loaded == text) installed = interpreter.serialize_program();
            if (installed) {
                bytes = std::move(*installed);
            } else {
                converted = true;
            }
        }
        if (converted) {
            // The editor's numbered lines, encoded as the program image would hold them; the
            // interpreter is left alone, so that nothing is reset under a direct command.
            std::map<int64_t, VornixBasicLine> program;
            for (auto& line : utf8_text_to_lines(text))
                if (line.line_number && *line.line_number >= 0)
                    program.insert_or_assign(*line.line_number, std::move(line));
            if (program.empty()) {
                notify(_("Nothing to save to .bas: No numbered lines found in the editor."));
                return false;
            }
            TokenizedProgramLines records;
            for (const auto& [number, line] : program)
                records.emplace_back(number, line.raw_line ? *line.raw_line
                                                           : _tokenize_line_tokens_to_bytes(line.tokens));
            bytes = _serialize_tokenized_program_lines(records);
        }
        write_file_atomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                     bytes.size()));
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        if (ec || size < 4) {
            show_error_dialog(_("Failed to write to file, please try a different location."));
            return false;
        }
        _mark_editor_saved_state();
        return true;
    } catch (const std::exception& error) {
        show_error_dialog(format_message(_("ERROR saving file: %s"), {error_text(error)}));
        return false;
    }
}

}  // namespace vornix
