// The interpreter as the rest of the program sees it: a program is loaded, commands typed in
// interactive mode are executed, runs are started, stopped and continued, and what the
// interpreter asks of its user interface goes to one host. The state itself lives in the
// internal InterpreterCore (basic/interpreter_core.h), which only basic/ and its tests see.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/program_line.h"
#include "basic/variables.h"
#include "common/requests.h"

namespace vornix {

class Event;
class InterpreterCore;
class MemoryMap;

// Why the last run ended; None while a run is on.
enum class TerminationReason : unsigned char { None, Ended, Interrupted, Error, New };
// "ended", "interrupted", "error", "new"; nothing for None.
std::optional<std::string> termination_reason_text(TerminationReason reason);

// Options of one output. Messages of the run loop and direct mode use the defaults; PRINT
// passes add_newline and the pitch, and after CURSOR the position.
struct OutputOptions {
    bool add_newline = true;
    int pitch = 56;
    bool nonblocking = false;
    std::function<void()> completion_callback;
    std::optional<int> cursor_row;
    std::optional<int> cursor_col;
};

// One variable an INPUT statement asks for.
struct InputVariable {
    std::u32string name;
    bool is_string = false;
};

// What the interpreter asks of its user interface. Texts are UTF-8, except the key, which is
// a BASIC text. Every method is called on the thread executing BASIC (a run thread, or the
// thread of a direct command), never with the interpreter's state lock held by the caller's
// own code. Each default is what the interpreter does when no host is installed.
class BasicHost {
public:
    virtual ~BasicHost() = 0;

    // INPUT asks for one value per variable; fewer answers (the input was ended early)
    // change only the variables answered. By default every answer is the empty text.
    virtual std::vector<Value> input(const std::optional<Value>& prompt,
                                     const std::vector<InputVariable>& vars);
    // Shows and speaks text, returning once output-mode-0 speech has ended. By default all
    // output (PRINT, messages, error reports) is discarded.
    virtual void output(const std::string& text, const OutputOptions& options);
    // Clears the output area (ERASE); false when the host cannot. By default false, and
    // ERASE reports that it has no callback.
    virtual bool erase();
    // The next key of the emulated key buffer, handed out once, or the empty text. By
    // default KEY$ is always the empty text.
    virtual std::u32string key();
    // (true) when a run starts, (false, reason) when it ends. By default nobody is told.
    virtual void set_running_state(bool running, std::optional<std::string> reason);
    // The program changed; the editor shows the listing again. By default nothing.
    virtual void update_editor();
    // NEW emptied the program; the editor is emptied too. By default only the
    // interpreter's program is cleared.
    virtual void clear_program();
    // Direct-mode RUN (start line or none). By default direct RUN does nothing.
    virtual void start_run(std::optional<int64_t> start_line);
    // Direct-mode CONT when a run can continue; true when the host continues the run. By
    // default false, and direct CONT does nothing.
    virtual bool continue_program();
    // A direct-mode GOTO or GOSUB jumped; true when the host starts the run at the current
    // line. By default false, and the interpreter runs it on the thread of the command.
    virtual bool start_from_current_pos();
    // LOAD ? and DIR open the program chooser; false when the host has none. By default
    // false, and the command reports that it is not supported.
    virtual bool open_file_dialog();
    // LOAD "name"; false when the host cannot load by name. By default false, and LOAD
    // reports that it is not supported.
    virtual bool load_file(const std::string& name);
    // Loads the editor's current text into the interpreter (LIST, SAVE, RENUM of an empty
    // program). By default an empty program stays empty.
    virtual void sync_program_from_editor();
    // EDIT n puts the line's text into the input field. By default EDIT does nothing.
    virtual void prepare_line_edit(const std::string& line);
    // A BASIC SAVE wrote the file at this path. By default nobody is told.
    virtual void program_saved(const std::string& path);
    // Closes the application (SYSTEM, the power-strobe ports). By default the program ends
    // and the application stays open.
    virtual void quit_app();
};

// What the interpreter is given at construction and holds without owning. Each may be null.
struct InterpreterServices {
    // The speech queue (SYSTEM's farewell). Without it nothing is spoken.
    SpeechQueue* tts_queue = nullptr;
    // The sound queue (SOUND). Without it no sound is played.
    SoundQueue* sound_queue = nullptr;
    // The shared emulated memory (PEEK, POKE, the program image). Without it PEEK and POKE
    // fail with a ValueError and no program image is kept.
    MemoryMap* memory_map = nullptr;
    // Set while a program may run, cleared to pause. Without it a run never pauses.
    Event* pause_event = nullptr;
};

class VornixInterpreter {
public:
    // Line steps per second a paced run aims at.
    static const int TARGET_IPS;

    // Touches no memory and starts no thread.
    explicit VornixInterpreter(InterpreterServices services = {});
    ~VornixInterpreter();
    VornixInterpreter(const VornixInterpreter&) = delete;
    VornixInterpreter& operator=(const VornixInterpreter&) = delete;

    // --- The host ---
    // Makes `host` the one host (null: none). Returns once no call of the host it replaced
    // is in progress, so its owner may then go. Never called from inside a host's method.
    void set_host(BasicHost* host);
    // The owner's removal (its destructor): no host any more when `host` is the one
    // installed, else nothing changes; returns once no call of it is in progress.
    void remove_host(BasicHost* host);

    // --- The program ---
    // Back to the state of a fresh start; the program image in memory stays until the next
    // load overwrites it.
    void reset();
    // Makes the lines the program (of two lines with one number the later wins), collects
    // its DATA and writes the program image. A program too large for memory raises
    // ValueError after the program already holds the new lines.
    void load_program(std::vector<VornixBasicLine> lines);
    // A copy of the program's lines in ascending order, taken under the state lock.
    std::vector<VornixBasicLine> program() const;
    // The .bas file of the program (from the image in memory while it stands for it), or
    // nothing when the program has no lines; one look under the state lock.
    std::optional<Bytes> serialize_program();

    // --- Direct mode and runs ---
    // One line typed in interactive mode: a numbered line edits the program, anything else
    // is executed at once. BasicShutdown and errors of the program image pass to the
    // caller; every other error is output as "ERROR: %s".
    void run_command(const std::string& command);
    void run_command(std::u32string_view command);
    // Puts the run's start at the line of that number, at the first line when none; false
    // (nothing changed) when the program has no such line.
    bool go_to_line(std::optional<int64_t> line_number);
    // A run the host asked for (RUN): from the current line until the program ends, on the
    // calling thread. A missing start line is reported as an error.
    void run();
    // The run a direct GOTO or GOSUB started, from the current line, on the calling thread.
    void run_from_current_line();
    // CONT: continues where the last run stopped, on the calling thread.
    void resume_execution();
    // Asks the executing BASIC to end with CONT possible; returns at once, from any thread.
    void stop();
    // False removes the pacing of runs (benchmarks of the console driver only).
    void set_pacing_enabled(bool enabled);
    // The test switch of every interpreter of the process: true forces the general line
    // step and the general evaluator wherever the quick steps and prepared forms run.
    static void set_general_steps_only(bool general);

    // --- State, read from any thread ---
    // Whether BASIC executes now (a run, or a direct command).
    bool executing() const;
    // Whether a run the host asked for is on (set by run(), cleared when it ends).
    bool run_requested() const;
    bool can_continue() const;
    TerminationReason termination_reason() const;
    // The number of the line being executed (or where the run stopped), or none.
    std::optional<int64_t> current_line_number() const;
    // The output mode set by MODE: anything but 0 shows output without speaking it.
    int output_mode() const;
    // The pitch period of speech, also set by a "P" sequence of the output.
    int pitch_period() const;
    void set_pitch_period(int period);
    // The folder of SAVE and LOAD by name (empty: the current directory for SAVE).
    void set_programs_folder(std::string folder);
    std::string programs_folder() const;

    // The internal state, for tests of basic/'s internals only: the include rules keep
    // basic/interpreter_core.h, without which it cannot be used, out of every other folder.
    InterpreterCore& core() { return *core_; }

private:
    std::unique_ptr<InterpreterCore> core_;
};

}  // namespace vornix
