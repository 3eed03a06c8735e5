// The program files, without a window: the open command with LOAD by name, the two loaders,
// saving with Ctrl+S and Ctrl+Shift+S, the question whether to save a modified program
// before another one replaces it or the window closes, and the confirmation of a save. It
// holds the current program's file and the state of the question and of the confirmations;
// the window is reached only through ProgramFilesView, so tests drive it with a fake view.
//
// Threads: GUI thread, except the loaders' bodies (a worker each) and the interpreter's
// LOAD ?, DIR and LOAD "name" (the thread executing the statement), which only post. A
// worker reaches the view only through posted calls that check this owner's alive token;
// it waits for its speech itself, never on the GUI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/program_line.h"
#include "basic/vornix_interpreter.h"
#include "common/requests.h"

namespace vornix {

// The answer to the save question.
enum class SaveAnswer { yes, no, cancel };

// The window as the program files see it. GUI thread unless a comment says otherwise.
class ProgramFilesView {
public:
    virtual ~ProgramFilesView() = default;

    // The editor's text (UTF-8).
    virtual std::string editor_program_text() const = 0;
    // The editor shows `text`, counted as not modified.
    virtual void show_program(const std::string& text) = 0;
    // The editor's text counts as saved.
    virtual void mark_saved() = 0;
    // Whether the editor's text differs from the text last saved.
    virtual bool editor_modified() const = 0;
    // The editor's numbered lines installed in the interpreter.
    virtual void install_editor_lines() = 0;

    // Whether a program runs. Any thread.
    virtual bool program_running() const = 0;
    // LOAD "name", LOAD ? and DIR take the prompt over from the conversational loop. Any thread.
    virtual void hand_prompt_over() = 0;
    // Runs `then` once no BASIC executes (a direct INPUT has let the field go).
    virtual void when_field_released(std::function<void()> then) = 0;
    // The text the installed program's lines came from; none when they are the editor's.
    virtual std::optional<std::string> loaded_text() const = 0;
    virtual void set_loaded_text(std::optional<std::string> text) = 0;

    // Immediate speech that cuts off whatever is being said.
    virtual void say(const std::string& text) = 0;
    // Shown in the output area and spoken; "Ready" after it.
    virtual void notify_text(const std::string& text) = 0;
    // The main window's error box.
    virtual void show_error(const std::string& message) = 0;
    virtual void show_output_line(const std::string& text) = 0;
    virtual void erase_output() = 0;
    // Blocking speech at pitch 56 that does not hold the GUI thread; `done` after it.
    virtual void speak_then_heard(const std::string& text, std::function<void()> done) = 0;
    // "Interactive mode" or "Editor mode", then `heard` (if any) once it has been heard.
    virtual void announce_mode(std::function<void()> heard) = 0;
    // Interactive mode with its prompt, as after a command; `heard` as announce_mode's.
    virtual void back_to_interactive(bool speak_mode, bool announce_ready,
                                     std::function<void()> heard) = 0;
    // The prompt given back when interactive mode is in force ("Ready", the field focused).
    virtual void give_prompt_back() = 0;
    // Closes the window (after the close's save question has been answered).
    virtual void close_window() = 0;

    // The spoken program chooser, modal: the chosen file's path, or none (interactive mode
    // has come back then, as after any dialog).
    virtual std::optional<std::string> choose_program_file() = 0;
    // After the chooser: the input field gets the focus again unless a program runs.
    virtual void focus_prompt() = 0;
    // The spoken save dialog, modal: none when cancelled, else the path it gives (which
    // may be empty).
    virtual std::optional<std::string> ask_program_name() = 0;
    // Speaks the question, shows its box once heard and calls `answered`; no input reaches
    // the window meanwhile. Never blocks the GUI thread.
    virtual void ask_save_question(const std::string& question,
                                   std::function<void(SaveAnswer)> answered) = 0;
};

class ProgramFiles {
public:
    struct Services {
        VornixInterpreter* interpreter = nullptr;
        SpeechQueue* tts_queue = nullptr;
        // The folder LOAD "name" looks in and the save dialog starts in.
        std::string programs_folder;
    };

    ProgramFiles(Services services, ProgramFilesView& view);
    ~ProgramFiles();
    ProgramFiles(const ProgramFiles&) = delete;
    ProgramFiles& operator=(const ProgramFiles&) = delete;

    // No posted call reaches the view after this (the window is shutting down).
    void close();

    // --- The current program's file ---
    // The full path of the file the current program came from or was saved to; none when
    // it has none. Save writes there.
    const std::optional<std::string>& current_file() const { return current_file_; }
    void set_current_file(std::optional<std::string> path) { current_file_ = std::move(path); }

    // --- Opening ---
    // Ctrl+O, LOAD ? and DIR: the spoken program chooser; the chosen file is loaded by its
    // loader. Refused with a spoken reason while a program runs.
    void open_with_chooser();
    // The interpreter's LOAD ? and DIR, and LOAD "name" (the thread executing the
    // statement): they only post. Executed by a running program they are refused, since
    // a load would replace the program under its run thread.
    void request_chooser();
    void request_load(const std::string& filename);
    // LOAD "name": the name looked up in the programs folder (".bas", then ".txt", when it
    // has no extension; in any letter case), then loaded, or "ERROR: File '%s' not found.".
    void load_by_name(const std::string& filename);
    // Loads the file at `path` (".bas" in any letter case: tokenised, anything else: a
    // listing) on a worker, after asking whether to save a modified program first.
    void open_file(const std::string& path);
    // Puts a program into the editor as not modified; with `lines` (a tokenised file) the
    // interpreter gets them and `text` is the text they came from, without them the editor's
    // numbered lines are installed. `file_path` becomes the current program's file (none for
    // a program without one, as from the catalogue). Waits until no BASIC executes, then
    // calls `done` with true, or with false after the error box of a program that does not
    // fit (`error_format` gets its text). Refused (false) while a program runs.
    void install_program(std::string text, std::optional<std::vector<VornixBasicLine>> lines,
                         std::optional<std::string> file_path, std::string error_format,
                         std::function<void(bool)> done);

    // --- The save question ---
    // Calls `replace` (which puts another program in the editor's place) at once when the
    // editor holds no modified program; otherwise asks the save question first: Yes saves
    // (Save as for a program without a name) and replaces only once the program has been
    // saved and the confirmation heard, No replaces, Escape keeps the program and announces
    // interactive mode; a cancelled name or a failed save keep it too (both said so) and
    // give the prompt back. Whenever the program is kept, `kept` (if any) is called after
    // that (after Escape or a cancelled name, once the mode has been heard). A close while
    // the question or its save is open is refused.
    void offer_save_before_replacing(std::function<void()> replace, std::function<void()> kept = {});
    // The save question of a close: true when the close may go on now. Otherwise the
    // question is asked (or is being asked): Yes with the program saved and No close the
    // window through the view, Escape keeps it in interactive mode.
    bool offer_save_before_closing();
    // Whether the editor holds a modified program that is not blank.
    bool has_unsaved_program() const;
    // Whether the save question (or the save that answers it) is open.
    bool question_open() const { return question_open_; }
    // Saves whose confirmation is still to be said or heard.
    bool confirming_save() const { return saves_being_confirmed_ > 0; }

    // --- Saving ---
    // Ctrl+S: saves under the current program's path, or asks for a name as Save as does;
    // "Program saved to '%s'." is spoken 50 ms after the save, then `after_saved` once it has
    // been heard, or the mode without it. True when saved; `after_saved` never runs otherwise,
    // and `not_saved` (if any) runs instead: once "Cancelled" and the mode have been heard
    // after a cancelled name, at once after a refusal or a failure (said by their own notice
    // or box).
    bool save(std::function<void()> after_saved = {}, std::function<void()> not_saved = {});
    // Ctrl+Shift+S: asks for a name in the spoken save dialog, then saves as Ctrl+S does;
    // "Cancelled" and the mode when the dialog is cancelled. The name becomes the current
    // program's only once its file has been written.
    bool save_as(std::function<void()> after_saved = {}, std::function<void()> not_saved = {});
    // Writes the editor's program to `path` (".txt": the listing, else tokenised); true when
    // written and found in order. Every failure is reported here.
    bool save_to_path(const std::string& path);

private:
    bool refuse_during_run(const std::string& reason);
    void post(std::function<void(ProgramFiles&)> call);
    void announce_saved_soon(std::function<void()> after_saved);
    void announce_saved(const std::string& name, std::function<void()> after_saved);
    static void load_tokenised(std::weak_ptr<ProgramFiles*> owner, Services services,
                               std::string pathname);
    static void load_listing(std::weak_ptr<ProgramFiles*> owner, Services services,
                             std::string pathname);

    Services services_;
    ProgramFilesView& view_;
    std::optional<std::string> current_file_;
    bool question_open_ = false;
    // A close that waited for the answer to the save question, or was answered already.
    bool close_answered_ = false;
    int saves_being_confirmed_ = 0;
    std::shared_ptr<ProgramFiles*> alive_;
};

}  // namespace vornix
