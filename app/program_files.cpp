// The program files (program_files.h): the open command, LOAD by name, the two loaders,
// saving, the save question and the confirmation of a save, over ProgramFilesView.
#include "app/program_files.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/program_file.h"
#include "basic/program_listing.h"
#include "common/atomic_file.h"
#include "common/event.h"
#include "common/format.h"
#include "common/gui_post.h"
#include "common/i18n.h"
#include "common/program_paths.h"
#include "common/text.h"

namespace vornix {

namespace fs = std::filesystem;

namespace {

// How often a worker waiting for its speech looks whether the owner is still there.
constexpr std::chrono::milliseconds kAlivePoll{20};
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
// pitch; returns once it has been heard, or when the owner has gone.
void say_and_wait(const std::weak_ptr<ProgramFiles*>& owner, const ProgramFiles::Services& services,
                  ProgramFilesView& view, const std::string& text) {
    post_to_gui([owner, &view, text] {
        if (owner.lock()) view.show_output_line(text);
    });
    auto done = std::make_shared<Event>();
    services.tts_queue->put(
        SpeechRequest::speak_blocking(text, services.interpreter->pitch_period(), done));
    while (!done->wait(kAlivePoll))
        if (owner.expired()) return;
}

// Runs `call` on the GUI thread while the owner lives and waits until it has said whether
// the worker goes on; false also when the owner has gone.
bool ask_gui(const std::weak_ptr<ProgramFiles*>& owner,
             std::function<void(ProgramFiles&, std::function<void(bool)>)> call) {
    struct Answer {
        Event done;
        std::atomic<bool> ok{false};
    };
    auto answer = std::make_shared<Answer>();
    post_to_gui([owner, answer, call] {
        auto self = owner.lock();
        if (!self) return;
        call(**self, [answer](bool ok) {
            answer->ok = ok;
            answer->done.set();
        });
    });
    while (!answer->done.wait(kAlivePoll))
        if (owner.expired()) return false;
    return answer->ok;
}

// Posts `call` with the view to the GUI thread; it runs only while the owner lives.
void post_view(const std::weak_ptr<ProgramFiles*>& owner, ProgramFilesView& view,
               std::function<void(ProgramFilesView&)> call) {
    post_to_gui([owner, &view, call = std::move(call)] {
        if (owner.lock()) call(view);
    });
}

}  // namespace

ProgramFiles::ProgramFiles(Services services, ProgramFilesView& view)
    : services_(std::move(services)), view_(view), alive_(std::make_shared<ProgramFiles*>(this)) {}

ProgramFiles::~ProgramFiles() { close(); }

void ProgramFiles::close() { alive_.reset(); }

void ProgramFiles::post(std::function<void(ProgramFiles&)> call) {
    post_to_gui([token = std::weak_ptr<ProgramFiles*>(alive_), call = std::move(call)] {
        if (auto self = token.lock()) call(**self);
    });
}

// ---------------------------------------------------------------------------------------
// Refusals and the question

bool ProgramFiles::refuse_during_run(const std::string& reason) {
    if (!view_.program_running()) return false;
    view_.say(reason);
    return true;
}

bool ProgramFiles::has_unsaved_program() const {
    return view_.editor_modified() && !is_blank(view_.editor_program_text());
}

// ---------------------------------------------------------------------------------------
// The open command and LOAD by name

void ProgramFiles::request_chooser() {
    if (view_.program_running()) {
        post([](ProgramFiles& f) {
            f.refuse_during_run(_("Cannot open a program while a program is running."));
        });
        return;
    }
    view_.hand_prompt_over();
    post([](ProgramFiles& f) { f.open_with_chooser(); });
}

void ProgramFiles::request_load(const std::string& filename) {
    if (view_.program_running()) {
        post([](ProgramFiles& f) {
            f.refuse_during_run(_("Cannot open a program while a program is running."));
        });
        return;
    }
    view_.hand_prompt_over();
    post([filename](ProgramFiles& f) { f.load_by_name(filename); });
}

void ProgramFiles::load_by_name(const std::string& filename) {
    if (refuse_during_run(_("Cannot open a program while a program is running."))) return;
    const std::optional<std::string> found =
        find_program_file(load_candidates(services_.programs_folder, filename));
    if (found) {
        open_file(*found);
        return;
    }
    // Heard to its end before the prompt, whose "Ready" is then the only one.
    const std::string text = format_message(_("ERROR: File '%s' not found."), {filename});
    std::thread([owner = std::weak_ptr<ProgramFiles*>(alive_), services = services_, &view = view_, text] {
        say_and_wait(owner, services, view, text);
        post_view(owner, view, [](ProgramFilesView& v) { v.back_to_interactive(true, true, {}); });
    }).detach();
}

void ProgramFiles::open_with_chooser() {
    if (refuse_during_run(_("Cannot open a program while a program is running."))) return;
    if (const std::optional<std::string> path = view_.choose_program_file(); path && !path->empty())
        open_file(*path);
    view_.focus_prompt();
}

void ProgramFiles::open_file(const std::string& path) {
    offer_save_before_replacing([this, path] {
        std::weak_ptr<ProgramFiles*> owner = alive_;
        if (lower_extension(path) == ".bas")
            std::thread(&ProgramFiles::load_tokenised, owner, services_, path).detach();
        else
            std::thread(&ProgramFiles::load_listing, owner, services_, path).detach();
    });
}

void ProgramFiles::offer_save_before_replacing(std::function<void()> replace, std::function<void()> kept) {
    if (!has_unsaved_program()) {
        replace();
        return;
    }
    // Another program would replace the modified one: the user says first whether to save it.
    // A close while the question (or the save after it) is open is refused instead of
    // stacking a second question over it.
    question_open_ = true;
    view_.ask_save_question(
        _("Program has been modified. Do you want to save it before opening another program?"),
        [this, replace = std::move(replace), kept = std::move(kept)](SaveAnswer answer) {
            if (answer == SaveAnswer::yes) {
                // Once the save has been confirmed; a program modified again meanwhile is
                // asked about again. Nothing saved (a cancelled name, or a failure that was
                // reported): nothing opens, and the prompt that LOAD "name" handed over
                // comes back, as after Cancel.
                // Kept: once what the save said of it has been heard.
                const bool saved =
                    save([this, replace, kept] { offer_save_before_replacing(replace, kept); }, kept);
                question_open_ = false;
                if (!saved) view_.give_prompt_back();
                return;
            }
            question_open_ = false;
            if (answer == SaveAnswer::no) {
                replace();
                return;
            }
            view_.back_to_interactive(true, true, std::move(kept));
        });
}

bool ProgramFiles::offer_save_before_closing() {
    // Answered already: Yes with the program saved, or No.
    if (close_answered_) return true;
    // The question on screen decides: this close is not asked again, and the answer closes
    // the window or keeps it, so nothing is lost without the user's word.
    if (question_open_) return false;
    if (!has_unsaved_program()) return true;
    question_open_ = true;
    view_.ask_save_question(_("Program has been modified. Do you want to save it before exiting?"),
                            [this](SaveAnswer answer) {
                                if (answer == SaveAnswer::yes) {
                                    // Save as for a program without a name; a close during its
                                    // name dialog still finds the question open.
                                    save();
                                    question_open_ = false;
                                    // Not saved (cancelled, or the failure was reported): stays open.
                                    if (view_.editor_modified()) return;
                                } else if (answer != SaveAnswer::no) {
                                    question_open_ = false;
                                    post([](ProgramFiles& f) {
                                        f.view_.back_to_interactive(true, true, {});
                                    });
                                    return;
                                }
                                question_open_ = false;
                                close_answered_ = true;
                                view_.close_window();
                            });
    return false;
}

// ---------------------------------------------------------------------------------------
// The loaders

void ProgramFiles::install_program(std::string text, std::optional<std::vector<VornixBasicLine>> lines,
                                   std::optional<std::string> file_path, std::string error_format,
                                   std::function<void(bool)> done) {
    if (refuse_during_run(_("Cannot open a program while a program is running."))) {
        done(false);
        return;
    }
    // A direct INPUT lets the field go and the direct command ends before the program is
    // replaced under it.
    view_.when_field_released([this, text = std::move(text), lines = std::move(lines),
                               file_path = std::move(file_path), error_format = std::move(error_format),
                               done = std::move(done)]() mutable {
        if (lines) {
            try {
                // Called once: the lines go into the program, the interpreter reset first;
                // an empty list leaves it empty.
                VornixInterpreter& interpreter = *services_.interpreter;
                interpreter.reset();
                if (!lines->empty()) interpreter.load_program(std::move(*lines));
            } catch (const std::exception& error) {
                // The interpreter holds part of the file now: a run or a save converts the
                // editor's text again instead of taking that program for the editor's.
                view_.set_loaded_text(std::nullopt);
                view_.show_error(format_message(error_format, {error_text(error)}));
                done(false);
                return;
            }
        }
        current_file_ = file_path;
        view_.show_program(text);
        if (lines)
            view_.set_loaded_text(text);
        else
            view_.install_editor_lines();
        done(true);
    });
}

void ProgramFiles::load_tokenised(std::weak_ptr<ProgramFiles*> owner, Services services,
                                  std::string pathname) {
    auto self = owner.lock();
    if (!self) return;
    ProgramFilesView& view = (*self)->view_;
    self.reset();
    const std::string name = base_name(pathname);
    post_view(owner, view, [](ProgramFilesView& v) { v.erase_output(); });
    ParsedProgramFile parsed;
    try {
        parsed = parse_bas_file(pathname);
    } catch (const std::exception& error) {
        post_view(owner, view, [text = error_text(error)](ProgramFilesView& v) {
            v.show_error(format_message(_("ERROR parsing file: %s"), {text}));
        });
        return;
    }
    std::string listing = listing_of(parsed.lines_list);
    const bool installed = ask_gui(
        owner, [listing, lines = std::move(parsed.lines_list), pathname](
                   ProgramFiles& f, std::function<void(bool)> done) mutable {
            f.install_program(listing, std::move(lines), pathname, _("ERROR parsing file: %s"),
                              std::move(done));
        });
    if (!installed) return;
    if (!parsed.parsing_errors.empty()) {
        say_and_wait(owner, services, view,
                     format_named(_("File '%(filename)s' loaded with %(count)s error(s):"),
                                  {{"filename", name},
                                   {"count", std::to_string(parsed.parsing_errors.size())}}));
        for (const std::string& message : parsed.parsing_errors)
            say_and_wait(owner, services, view, " - " + message);
    } else {
        say_and_wait(owner, services, view, format_message(_("File '%s' loaded successfully."), {name}));
    }
    post_view(owner, view, [](ProgramFilesView& v) { v.back_to_interactive(true, true, {}); });
}

void ProgramFiles::load_listing(std::weak_ptr<ProgramFiles*> owner, Services services,
                                std::string pathname) {
    auto self = owner.lock();
    if (!self) return;
    ProgramFilesView& view = (*self)->view_;
    self.reset();
    std::string text;
    try {
        text = decode_listing(read_file(pathname));
    } catch (const std::exception& error) {
        post_view(owner, view, [what = std::string(error.what())](ProgramFilesView& v) {
            v.show_error(format_message(_("ERROR loading text file: %s"), {what}));
        });
        return;
    }
    const bool installed = ask_gui(owner, [text, pathname](ProgramFiles& f, std::function<void(bool)> done) {
        f.install_program(text, std::nullopt, pathname, _("ERROR loading text file: %s"), std::move(done));
    });
    if (!installed) return;
    say_and_wait(owner, services, view,
                 format_message(_("Text file '%s' loaded into the editor."), {base_name(pathname)}));
    post_view(owner, view, [](ProgramFilesView& v) { v.back_to_interactive(true, true, {}); });
}

// ---------------------------------------------------------------------------------------
// Saving

bool ProgramFiles::save(std::function<void()> after_saved, std::function<void()> not_saved) {
    if (refuse_during_run(_("Cannot save while a program is running."))) return not_saved_now(not_saved);
    if (!current_file_ || current_file_->empty()) return save_as(std::move(after_saved), std::move(not_saved));
    if (!save_to_path(*current_file_)) return not_saved_now(not_saved);
    announce_saved_soon(std::move(after_saved));
    return true;
}

bool ProgramFiles::save_as(std::function<void()> after_saved, std::function<void()> not_saved) {
    if (refuse_during_run(_("Cannot save while a program is running."))) return not_saved_now(not_saved);
    // The dialog completes the name with ".bas", places it in the programs folder and asks
    // before an existing file is replaced.
    const std::optional<std::string> path = view_.ask_program_name();
    if (!path) {
        view_.speak_then_heard(_("Cancelled"), [this, not_saved = std::move(not_saved)] {
            view_.announce_mode(not_saved);
        });
        return false;
    }
    if (path->empty()) return not_saved_now(not_saved);
    // The name becomes current only once the file holds the program: after a failure the
    // program keeps the file it had, or none, so that Yes to the save question asks for a
    // name again instead of failing on the same one for ever.
    if (!save_to_path(*path)) return not_saved_now(not_saved);
    current_file_ = *path;
    announce_saved_soon(std::move(after_saved));
    return true;
}

void ProgramFiles::announce_saved_soon(std::function<void()> after_saved) {
    ++saves_being_confirmed_;
    // The name is the saved file's, even when another program has its place by the time
    // the confirmation is said.
    auto call = [token = std::weak_ptr<ProgramFiles*>(alive_), name = base_name(*current_file_),
                 after_saved = std::move(after_saved)]() mutable {
        if (auto self = token.lock()) (*self)->announce_saved(name, std::move(after_saved));
    };
    // Without a delayed poster (a test without a window) it follows at once.
    if (!post_to_gui_later(std::chrono::milliseconds(kSavedAnnouncementDelayMs), call)) call();
}

void ProgramFiles::announce_saved(const std::string& name, std::function<void()> after_saved) {
    view_.speak_then_heard(format_message(_("Program saved to '%s'."), {name}),
                           [this, after_saved = std::move(after_saved)] {
                               if (after_saved) {
                                   --saves_being_confirmed_;
                                   after_saved();
                                   return;
                               }
                               // The mode, too, is heard before what waits for it.
                               view_.announce_mode([this] { --saves_being_confirmed_; });
                           });
}

bool ProgramFiles::save_to_path(const std::string& path) {
    try {
        const fs::path folder = fs::path(path).parent_path();
        if (!folder.empty()) fs::create_directories(folder);
        const std::string text = view_.editor_program_text();
        if (lower_extension(path) == ".txt") {
            write_file_atomically(path, encode_listing(text));
            view_.mark_saved();
            return true;
        }
        VornixInterpreter& interpreter = *services_.interpreter;
        Bytes bytes;
        bool converted = false;
        {
            const std::optional<std::string> loaded = view_.loaded_text();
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
                view_.notify_text(_("Nothing to save to .bas: No numbered lines found in the editor."));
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
            view_.show_error(_("Failed to write to file, please try a different location."));
            return false;
        }
        view_.mark_saved();
        return true;
    } catch (const std::exception& error) {
        view_.show_error(format_message(_("ERROR saving file: %s"), {error_text(error)}));
        return false;
    }
}

}  // namespace vornix
