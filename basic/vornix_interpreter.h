// The one object that holds a BASIC program and everything that running it changes: the
// program lines, variables and arrays, control-flow stacks, DATA, print and sound settings,
// the emulated ports and clock latch, the state of the program image in emulated memory,
// and the flags that say whether a program runs, why it stopped and whether CONT may go on.
//
// The interpreter touches no window. Everything it does to the user interface goes through
// the callbacks given to its constructor, the two queues, the shared emulated memory and the
// pause event. Each method group lives in a file of its own: construction, resets and
// loading in vornix_interpreter.cpp, the ports in ports.cpp, the expression entry point in
// expression_evaluator.cpp, the conditions in boolean_evaluator.cpp.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "basic/local_clock.h"
#include "basic/program_line.h"
#include "basic/thermal.h"
#include "basic/token.h"
#include "basic/variables.h"
#include "common/event.h"
#include "common/requests.h"

namespace vornix {

class MemoryMap;

// Variables by variable key: the scalars, and the parameter of a user function's body.
using VariableMap = std::unordered_map<std::u32string, Value>;

// A function defined by DEF FN: its one parameter (a variable key) and its body's tokens.
struct UserFunction {
    std::u32string param_name;
    TokenLine expression_tokens;
};

// The IF branch being executed command by command.
struct BranchContext {
    std::vector<TokenLine> commands;
    int64_t next_index = 0;
    VornixBasicLine line;  // the line that holds the IF
};

// GOSUB made at line level: where to resume and how deep the FOR stack was.
struct LineReturnRecord {
    int64_t line_idx = 0;
    int64_t cmd_index = 0;
    size_t for_depth = 0;
};

// An entry of the GOSUB return stack: a line record, or the branch context saved by a
// GOSUB inside an IF branch (its index already past the call).
using ReturnRecord = std::variant<LineReturnRecord, BranchContext>;

// An open FOR loop.
struct ForRecord {
    std::u32string variable_name;  // as written, token texts joined
    int64_t loop_start_line_idx = 0;
    std::optional<int64_t> for_line_number;  // none for a direct-mode line
    int64_t cmd_part_index = 0;              // in the line, or in the branch when in_context
    Value end_value = 0.0;
    Value step_value = 1.0;
    bool skip_loop = false;
    bool in_context = false;
};

// Why the last run ended; None while a run is on.
enum class TerminationReason : unsigned char { None, Ended, Interrupted, Error, New };
// "ended", "interrupted", "error", "new"; nothing for None.
std::optional<std::string> termination_reason_text(TerminationReason reason);

// Options of one call of the output callback. Messages of the run loop and direct mode
// use the defaults; PRINT passes add_newline and the pitch, and after CURSOR the position.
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

// Texts passed to and from callbacks are UTF-8, except the key, which is a BASIC text.
using InputCallback = std::function<std::vector<Value>(const std::optional<Value>& prompt,
                                                       const std::vector<InputVariable>& vars)>;
using OutputCallback = std::function<void(const std::string& text, const OutputOptions& options)>;
using KeyCallback = std::function<std::u32string()>;
using RunningStateCallback = std::function<void(bool running, std::optional<std::string> reason)>;
using RunProgramCallback = std::function<void(std::optional<int64_t> start_line)>;
using TextCallback = std::function<void(const std::string& text)>;
using PlainCallback = std::function<void()>;

// The constructor's keyword parameters. Every one is optional; each call site tests that it
// was given and skips the call otherwise. What happens without each:
struct InterpreterOptions {
    // INPUT asks the user for values. Without it INPUT gets no answers.
    InputCallback input_callback{};
    // Shows and speaks text, returning once output-mode-0 speech has ended. Without it all
    // output (PRINT, messages, error reports) is discarded.
    OutputCallback output_callback{};
    // The main window's speech queue (SYSTEM's farewell). Without it nothing is spoken.
    SpeechQueue* tts_queue = nullptr;
    // The main window's sound queue (SOUND). Without it no sound is played.
    SoundQueue* sound_queue = nullptr;
    // The shared emulated memory (PEEK, POKE, the program image). Without it PEEK and POKE
    // fail with a ValueError and no program image is kept.
    MemoryMap* memory_map = nullptr;
    // Clears the output area (ERASE). Without it ERASE reports that it has no callback.
    PlainCallback erase_callback{};
    // The next key of the emulated key buffer, handed out once, or the empty text. Without
    // it KEY$ is always the empty text.
    KeyCallback key_callback{};
    // (true) when a run starts, (false, reason) when it ends. Without it nobody is told.
    RunningStateCallback set_running_state_callback{};
    // The program changed; the editor shows the listing again. Without it the editor is not
    // refreshed.
    PlainCallback update_editor_callback{};
    // Set while a program may run, cleared to pause. Without it a run never pauses.
    Event* pause_event = nullptr;
    // NEW empties the editor. Without it only the interpreter's program is cleared.
    PlainCallback clear_program_callback{};
    // Direct-mode RUN (start line or none). Without it direct RUN does nothing.
    RunProgramCallback run_program_callback{};
    // Direct-mode CONT. Without it direct CONT does nothing.
    PlainCallback continue_program_callback{};
    // LOAD ? and DIR open the program chooser. Without it they do nothing.
    PlainCallback open_file_dialog_callback{};
    // LOAD "name". Without it LOAD of a name does nothing.
    TextCallback load_file_callback{};
    // Loads the editor's current text into the interpreter. Without it an empty program
    // stays empty.
    PlainCallback sync_program_from_editor_callback{};
    // Stored only; no operation of the interpreter calls it.
    PlainCallback prepare_prompt_callback{};
    // EDIT n puts the line's text into the input field. Without it EDIT does nothing.
    TextCallback prepare_line_edit_callback{};
    // A BASIC SAVE wrote the file at this path. Without it nobody is told.
    TextCallback program_saved_callback{};
    // A direct-mode GOTO or GOSUB starts a run at the current line index. Without it the
    // jump only moves the line index.
    PlainCallback start_from_current_pos_callback{};
    // Closes the application (SYSTEM, the power-strobe ports). Without it the program ends
    // and the application stays open.
    PlainCallback quit_app_callback{};
};

class VornixInterpreter {
public:
    // Address in emulated memory at which the program image begins.
    static constexpr int64_t PROGRAM_RAM_BASE = 257;

    // Stores the options in the fields of the same names and creates the temperature
    // sensor; touches no memory and starts no thread.
    explicit VornixInterpreter(InterpreterOptions options = {});
    VornixInterpreter(const VornixInterpreter&) = delete;
    VornixInterpreter& operator=(const VornixInterpreter&) = delete;

    // Back to the state of a fresh start (keeps the callbacks, queues, memory, pause event,
    // programs_folder, is_running, cursor_was_set and the sensor). Emulated memory is not
    // touched: the old program image stays until the next load overwrites it.
    void reset();
    // The reset of RUN inside a program: variables and stacks cleared, the program, DATA
    // list, DEF FN functions, MODE, sound settings and ports kept.
    void _soft_reset();
    // Makes the lines the program (of two lines with one number the later wins), collects
    // its DATA and writes the program image. Variables, stacks and flags stay. A program too
    // large for memory raises the image step's ValueError after program_lines and the DATA
    // list already hold the new program.
    void load_program(const std::vector<VornixBasicLine>& list_of_basic_lines);

    // Hooks of the loading steps that belong to DATA and the program image.
    void _preprocess_data_statements();
    void _sync_program_to_memory_map();

    // --- Emulated ports and clock (ports.cpp) ---
    // The port is truncated toward zero and reduced to its low 16 bits, the value to its low
    // 8 bits; nothing is refused as out of range. The power-strobe ports $B8-$BF raise
    // BasicShutdown before anything is stored or latched.
    int _inp_port(double port);
    void _out_port(double port, double value);

    // --- Expressions and conditions ---
    // The one entry point for every expression: an empty list gives 0.0; a list holding a
    // comparison operator is tried as a condition first (1.0 or 0.0).
    Value _eval_expr_from_tokens(const TokenLine& tokens,
                                 const VariableMap* local_vars = nullptr);
    // The condition of IF: every error becomes ValueError "Error in logical expression: %s",
    // except BasicShutdown, which passes unchanged.
    bool eval_bool(const TokenLine& condition_tokens);
    // One comparison run (never empty).
    bool _eval_simple_comparison(const TokenLine& tokens,
                                 const VariableMap* local_vars = nullptr);

    // Nesting of expression evaluation (parentheses, unary minus, function arguments,
    // user-function bodies, nested conditions) is limited so that a deep program raises a
    // RecursionError instead of overflowing the thread's stack: 200 levels stay far below the
    // 8 MiB stack of a run thread, sanitizer builds included.
    static constexpr int MAX_EXPRESSION_DEPTH = 200;
    // RAII guard of one nesting level; throws RecursionError past the limit.
    class DepthGuard {
    public:
        explicit DepthGuard(VornixInterpreter& interpreter);
        ~DepthGuard();
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        VornixInterpreter& interpreter_;
    };

    // --- Callbacks, queues, memory, pause event (held, not owned) ---
    InputCallback input_callback;
    OutputCallback output_callback;
    SpeechQueue* tts_queue;
    SoundQueue* sound_queue;
    MemoryMap* memory_map;
    PlainCallback erase_callback;
    KeyCallback key_callback;
    RunningStateCallback set_running_state_callback;
    PlainCallback update_editor_callback;
    Event* pause_event;
    PlainCallback clear_program_callback;
    RunProgramCallback run_program_callback;
    PlainCallback continue_program_callback;
    PlainCallback open_file_dialog_callback;
    TextCallback load_file_callback;
    PlainCallback sync_program_from_editor_callback;
    PlainCallback prepare_prompt_callback;
    TextCallback prepare_line_edit_callback;
    TextCallback program_saved_callback;
    PlainCallback start_from_current_pos_callback;
    PlainCallback quit_app_callback;

    // Set by the main window after construction and whenever the settings change; SAVE uses
    // the current directory when it is empty.
    std::string programs_folder;

    // Where the clock ports, TIME$ and DATE$ read the local time; the computer's clock
    // unless a test installs another.
    LocalClock local_clock = local_now;

    // Taken by reset, _soft_reset and load_program. Code that changes or reads
    // program_lines or the branch context from another thread than the one running BASIC
    // takes it too. Recursive, so that a method holding it may call those three.
    std::recursive_mutex state_mutex;

    // --- Program store ---
    std::map<int64_t, VornixBasicLine> program_lines;
    // Index, in the ascending list of line numbers, of the line being executed; at or past
    // the number of lines means no line is left. Read by the main window's threads.
    std::atomic<int64_t> current_line_idx{0};
    bool _program_ram_valid = false;
    bool _program_ram_dirty = false;
    std::optional<int64_t> _program_ram_end_exclusive;

    // --- Variables, functions and DATA ---
    VariableMap scalar_vars;
    std::unordered_map<std::u32string, BasicArray> array_vars;
    std::unordered_map<std::u32string, UserFunction> user_functions;
    std::vector<Value> data_values;
    int64_t data_pointer = 0;

    // --- Control flow ---
    std::vector<ReturnRecord> return_stack;
    std::optional<BranchContext> then_context;
    std::vector<BranchContext> then_context_stack;
    std::vector<ForRecord> for_loop_stack;
    std::atomic<bool> last_jump_from_next{false};
    std::atomic<std::optional<int32_t>> resume_from_cmd_index{std::nullopt};
    std::optional<int64_t> on_error_goto_line;

    // --- Run state (flags read across threads) ---
    std::atomic<bool> _is_running{false};
    std::atomic<bool> is_running{false};
    std::atomic<TerminationReason> termination_reason{TerminationReason::None};
    std::atomic<bool> cont_is_possible{false};
    std::atomic<bool> external_interrupt{false};

    // --- Output, sound and machine state ---
    std::atomic<int> output_mode{0};
    std::optional<char32_t> pending_print_separator;  // U',' or U';'
    int current_print_col = 0;
    int current_print_row = 0;
    bool cursor_was_set = false;
    std::atomic<int> pitch_period{56};
    int sound_length = 4;
    int sound_shape = 0;
    std::optional<double> last_rnd_value;
    VornixThermal thermal_sensor;
    std::map<int, int> port_state;
    // Registers $90..$97 at the last read of port $90, index 0 for $90.
    std::optional<std::array<int, 8>> _rtc_latch;

private:
    int expression_depth_ = 0;
};

}  // namespace vornix
