// The one object that holds a BASIC program and everything that running it changes: the
// program lines, variables and arrays, control-flow stacks, DATA, print and sound settings,
// the emulated ports and clock latch, the state of the program image in emulated memory,
// and the flags that say whether a program runs, why it stopped and whether CONT may go on.
//
// The interpreter touches no window. Everything it does to the user interface goes through
// its host (BasicHost), the two queues, the shared emulated memory and the pause event. Each method group lives in a file of its own: construction, resets and
// loading in interpreter_core.cpp, the ports in ports.cpp, the expression entry point in
// expression_evaluator.cpp (the tokens read in expression_tree.cpp).
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <variant>
#include <vector>

#include "basic/local_clock.h"
#include "basic/program_file.h"
#include "basic/program_line.h"
#include "basic/text_buffers.h"
#include "basic/thermal.h"
#include "basic/token.h"
#include "basic/variables.h"
#include "basic/vornix_interpreter.h"
#include "common/event.h"
#include "common/requests.h"

namespace vornix {

class MemoryMap;
class PreparedExpression;
class ExpressionTreeCache;
struct PreparedProgram;
struct PreparedCommand;
struct PreparedIf;
struct PreparedAssignment;
struct PreparedFor;
struct PreparedNext;
struct PreparedGosub;
enum class CommandWord : unsigned char;


// A function defined by DEF FN: its one parameter (a variable key) and its body's tokens.
struct UserFunction {
    UserFunction() = default;
    UserFunction(std::u32string param_name, TokenLine expression_tokens,
                 std::shared_ptr<const PreparedExpression> prepared_body = nullptr)
        : param_name(std::move(param_name)),
          expression_tokens(std::move(expression_tokens)),
          prepared_body(std::move(prepared_body)) {}

    std::u32string param_name;
    TokenLine expression_tokens;
    // The body taken apart once, when it is plain; null otherwise (then the general
    // evaluator computes each call).
    std::shared_ptr<const PreparedExpression> prepared_body;
};

// The IF branch being executed command by command. It refers to its commands (shared with
// the prepared IF) and to its line by number only: a context is saved on the branch stack
// by every nested IF and on the return stack by every GOSUB inside a branch, and a copy of
// the line in each made memory grow with the square of the nesting depth.
// The commands of an IF branch, prepared once with the IF: those before a REM or a nested
// IF, each resolved to its statement, then the REM or nested IF that ends the branch. The
// nested IF is a range of the IF's token line, which every nested IF of the line shares,
// prepared the first time it is executed, so nesting costs memory and preparation in
// proportion to its depth.
struct BranchCommands {
    // Prepares the leading commands (as split_leading_commands cuts them).
    BranchCommands(std::vector<TokenLine> leading_commands = {});
    BranchCommands(BranchCommands&&) noexcept;
    ~BranchCommands();

    std::vector<PreparedCommand> leading;
    std::shared_ptr<const TokenLine> line;  // holds the last command when tail_begin < tail_end
    size_t tail_begin = 0;
    size_t tail_end = 0;
    // The last command when it is a REM, or the nested IF when it is one, prepared the
    // first time it runs; shared by the copies of these commands.
    struct Tail;
    std::shared_ptr<Tail> tail;

    size_t size() const;
};

struct BranchContext {
    std::shared_ptr<const BranchCommands> commands;  // never null
    int64_t next_index = 0;
    std::optional<int64_t> line_number;  // of the line that holds the IF; none when typed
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
    // Always numbers: FOR refuses a text bound before it pushes the record.
    double end_value = 0.0;
    double step_value = 1.0;
    bool skip_loop = false;
    bool in_context = false;
    ScalarSlot variable;  // key normalize_var_name(variable_name), which NEXT compares
};

class InterpreterCore {
public:
    // Address in emulated memory at which the program image begins.
    static constexpr int64_t PROGRAM_RAM_BASE = 257;

    // Keeps the services and creates the temperature sensor; touches no memory and starts
    // no thread. No host is installed.
    explicit InterpreterCore(InterpreterServices services = {});
    InterpreterCore(const InterpreterCore&) = delete;
    InterpreterCore& operator=(const InterpreterCore&) = delete;

    // Back to the state of a fresh start (keeps the host, queues, memory, pause event,
    // programs_folder, is_running, cursor_was_set and the sensor). Emulated memory is not
    // touched: the old program image stays until the next load overwrites it.
    void reset();
    // The reset of RUN inside a program: variables and stacks cleared, the program, DATA
    // list, DEF FN functions, MODE, sound settings and ports kept.
    void _soft_reset();
    // Makes the lines the program (of two lines with one number the later wins), collects
    // its DATA and writes the program image. Variables, stacks and flags stay. A program too
    // large for memory raises the image step's ValueError after program_lines and the DATA
    // list already hold the new program. The lines are moved into the program when the
    // caller hands them over (std::move), copied otherwise.
    void load_program(std::vector<VornixBasicLine> list_of_basic_lines);

    // --- Emulated ports and clock (ports.cpp) ---
    // The port is truncated toward zero and reduced to its low 16 bits, the value to its low
    // 8 bits; nothing is refused as out of range. The power-strobe ports $B8-$BF raise
    // BasicShutdown before anything is stored or latched.
    int _inp_port(double port);
    void _out_port(double port, double value);

    // --- Expressions and conditions ---
    // The one entry point for every expression: an empty list gives 0.0; a list holding a
    // comparison operator is tried as a condition first (1.0 or 0.0). `parameter` is the
    // parameter of the DEF FN function whose body is evaluated, or nothing.
    Value _eval_expr_from_tokens(const TokenLine& tokens,
                                 const FunctionParameter* parameter = nullptr);
    // The same over a part of a token list, which is not copied.
    Value _eval_expr_from_span(std::span<const Token> tokens,
                               const FunctionParameter* parameter = nullptr);
    // The condition of IF: every error becomes ValueError "Error in logical expression: %s",
    // except BasicShutdown, which passes unchanged.
    bool eval_bool(const TokenLine& condition_tokens);
    // One comparison run (never empty).
    bool _eval_simple_comparison(std::span<const Token> tokens,
                                 const FunctionParameter* parameter = nullptr);

    // Nesting of expression evaluation (parentheses, unary minus, function arguments,
    // user-function bodies, nested conditions) is limited so that a deep program raises a
    // RecursionError instead of overflowing the thread's stack: 200 levels stay far below the
    // 8 MiB stack of a run thread, sanitizer builds included.
    static constexpr int MAX_EXPRESSION_DEPTH = 200;
    // Nesting levels entered now.
    int expression_depth() const { return expression_depth_; }
    // RAII guard of one nesting level; throws RecursionError past the limit.
    // Raises the RecursionError of an expression nested more than MAX_EXPRESSION_DEPTH levels.
    [[noreturn]] static void raise_too_deep();
    class DepthGuard {
    public:
        explicit DepthGuard(InterpreterCore& interpreter);
        ~DepthGuard();
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        InterpreterCore& interpreter_;
    };

    // --- The host, queues, memory, pause event (held, not owned) ---
    // Every call of the host goes through host(): the call holds the host for its length,
    // so that set_host and remove_host can wait until no call of the host they replace is
    // in progress. Without a host the defaults of BasicHost answer.
    class HostCall {
    public:
        explicit HostCall(InterpreterCore& interpreter);
        ~HostCall();
        HostCall(const HostCall&) = delete;
        HostCall& operator=(const HostCall&) = delete;
        BasicHost* operator->() const { return host_; }

    private:
        InterpreterCore& interpreter_;
        BasicHost* host_;
    };
    HostCall host() { return HostCall(*this); }
    // See VornixInterpreter::set_host and remove_host.
    void set_host(BasicHost* host);
    void remove_host(BasicHost* host);

    // Index, in the ascending list of line numbers, of the line being executed; at or past
    // the number of lines means no line is left. Read by the main window's threads. The
    // first field, so that its address is the interpreter's own: a step of the run loop,
    // which reads and moves it, needs no address of it apart.
    std::atomic<int64_t> current_line_idx{0};

    SpeechQueue* tts_queue;
    SoundQueue* sound_queue;
    MemoryMap* memory_map;
    Event* pause_event;

    // The folder of SAVE and LOAD by name; SAVE uses the current directory when it is empty.
    // Set by the main window after construction and whenever the settings are applied (on
    // the GUI thread, also while a program runs), read by the thread that runs BASIC: each
    // read is a copy taken under its own lock.
    void set_programs_folder(std::string folder);
    std::string programs_folder() const;

    // Where the clock ports, TIME$ and DATE$ read the local time; the computer's clock
    // unless a test installs another.
    LocalClock local_clock = local_now;

    // Taken by reset, _soft_reset and load_program. Code that changes or reads
    // program_lines or the branch context from another thread than the one running BASIC
    // takes it too. Recursive, so that a method holding it may call those three.
    std::recursive_mutex state_mutex;

    // --- Program store ---
    std::map<int64_t, VornixBasicLine> program_lines;
    bool _program_ram_valid = false;
    bool _program_ram_dirty = false;
    std::optional<int64_t> _program_ram_end_exclusive;

    // --- Variables, functions and DATA ---
    VariableMap scalar_vars;
    ArrayMap array_vars;
    std::unordered_map<std::u32string, UserFunction> user_functions;
    // The DEF FN function of an upper-cased name with its name, or null. Every function name
    // is "FN" and one or two letters, so most names are answered without a look-up.
    using UserFunctionEntry = std::pair<const std::u32string, UserFunction>;
    const UserFunctionEntry* find_user_function(const std::u32string& upper) const {
        if (user_functions.empty() || upper.size() < 3 || upper.size() > 4 || upper[0] != U'F' || upper[1] != U'N')
            return nullptr;
        const auto found = user_functions.find(upper);
        return found == user_functions.end() ? nullptr : &*found;
    }
    std::vector<Value> data_values;
    int64_t data_pointer = 0;
    // The storage of texts that evaluation reuses, kept by the thread executing BASIC.
    TextBuffers text_buffers;
    // The trees of the expressions evaluated so far (never null).
    std::shared_ptr<ExpressionTreeCache> expression_trees;

    // --- Control flow ---
    // A runaway program (GOSUB without RETURN, a FOR entered again and again without NEXT,
    // a text doubled in a loop) ends with a MemoryError that names what overflowed, long
    // before the system runs out of memory and takes the window with it. The bounds lie far
    // above what real programs use.
    static constexpr size_t MAX_RETURN_STACK = 1'000'000;
    static constexpr size_t MAX_FOR_STACK = 1'000'000;
    static constexpr size_t MAX_TEXT_LENGTH = size_t{1} << 24;
    // MemoryError when one more entry would pass the bound, or the stack's growth the
    // budget below.
    void _ensure_return_stack_room();
    void _ensure_for_stack_room();

    // One budget for all the values a program holds together (its variables' texts, its
    // arrays, its stacks), each of which is bounded on its own above: far above what real
    // programs hold, far below what would make the system end the window for its memory.
    static constexpr size_t VALUE_MEMORY_BUDGET = size_t{256} << 20;
    size_t value_memory_budget = VALUE_MEMORY_BUDGET;
    // Counts `bytes` more held by the program's values, before they are taken; beyond the
    // budget a MemoryError ("Out of memory.") and nothing is taken. Values given back (a
    // text replaced, CLEAR, NEW, a new run) are not counted off one by one: when the count
    // reaches the budget, what is really held is counted afresh.
    void charge_values(size_t bytes) {
        if (bytes <= _value_budget_left) {
            _value_budget_left -= bytes;
            return;
        }
        _charge_values_counted_afresh(bytes);
    }
    // What the program's values hold now, in bytes.
    size_t held_value_bytes() const;
    std::vector<ReturnRecord> return_stack;
    std::optional<BranchContext> then_context;
    std::vector<BranchContext> then_context_stack;
    std::vector<ForRecord> for_loop_stack;
    std::atomic<bool> last_jump_from_next{false};
    // The command index at which the next line step begins (after RETURN or STOP), or
    // NO_RESUME_INDEX. A plain 32-bit atomic, so that it is lock-free on every compiler.
    static constexpr int32_t NO_RESUME_INDEX = -1;
    std::atomic<int32_t> resume_from_cmd_index{NO_RESUME_INDEX};
    std::optional<int64_t> on_error_goto_line;

    // --- Run state (flags read across threads) ---
    // `_is_running` is the interpreter's own flag: true while this object is executing BASIC
    // (the run loop, or a direct command), set and cleared by the interpreter, and cleared by
    // stop() to end that execution. `is_running` belongs to the host: it sets it when it
    // starts a program run (RUN, CONT, a direct GOTO), and END clears it; the interpreter only
    // reads it to tell a run the host asked for (its missing start line is an error) from an
    // empty one. reset() leaves `is_running` to the host.
    std::atomic<bool> _is_running{false};
    std::atomic<bool> is_running{false};
    // True while the run loop executes a program's lines (not a typed direct command): a
    // program's SAVE writes only inside programs_folder, since a program may come from the
    // network.
    std::atomic<bool> running_program{false};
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

    // --- Program image in memory (program_image.cpp) ---
    // From PROGRAM_RAM_BASE, one record per line in ascending line order: link (the address
    // of the next record, in the last one that of the end marker), line number, line bytes
    // and 0x00, both numbers 16-bit little-endian; then the end marker, a link of 0. Bytes
    // after the marker are left as they were. Nothing here happens without memory_map.
    //
    // Rewrites the whole image from program_lines, each line's raw_line unchanged when it has
    // one, else the image encoding of its tokens, and marks the image clean. Records of more
    // than 65277 bytes raise ValueError "Program is too large to fit into memory map at
    // address 257.", a line number outside 0..65535 OverflowError; then, as for a program
    // without lines, memory is left as it was and the image is marked as absent, since the
    // old bytes no longer stand for the program.
    void _sync_program_to_memory_map();
    // The image's records in chain order, following the links wherever they point; a line
    // ends at its first 0x00 or at its link. A chain that loops or re-reads its own cells
    // gives no records.
    TokenizedProgramLines _read_tokenized_program_from_memory() const;
    // After a POKE into the image (valid and dirty): rebuilds program_lines from it, each line
    // keeping its bytes as raw_line, collects DATA again and, when asked, tells the editor
    // (its errors ignored). The image itself is not rewritten. False when nothing was rebuilt,
    // also when the image reads as no lines (then it stays dirty).
    bool _refresh_program_lines_from_memory_if_needed(bool update_editor = false);
    // Whether the address lies in the last image written, end marker included.
    bool _is_program_ram_address(int64_t address) const;
    // The 16-bit little-endian word at addr; 0 without memory.
    int64_t _peek16(int64_t addr) const;
    // The .bas file of the program: from the image while it is valid and reads as lines,
    // else from program_lines. Writes nothing itself.
    Bytes serialize_program();

    // --- DATA constants and PRINT (data_statements.cpp, print.cpp) ---
    // Appends the constants of every line that begins with DATA, in line-number order, to
    // data_values; neither empties the list nor moves data_pointer (the callers do both
    // first). A DATA after a ":" is not collected. Never fails.
    void _preprocess_data_statements();
    // Appends to `constants` those of one DATA line, given the tokens after DATA. Items end
    // at "," tokens (empty items are dropped); a ":" and what follows it belong to the last
    // item. Each item's token texts are joined and stripped: a text in double quotes gives
    // the text between them, a number gives a double, anything else the text itself.
    static void _parse_data_constants(std::span<const Token> tokens, std::vector<Value>& constants);
    static std::vector<Value> _parse_data_constants(const TokenLine& tokens) {
        std::vector<Value> constants;
        _parse_data_constants(tokens, constants);
        return constants;
    }

    // Width of a print zone: a "," in PRINT pads to the next multiple of it.
    static constexpr int TAB_ZONE_WIDTH = 8;
    // One element of a PRINT argument list: an expression's tokens, or a separator.
    struct PrintArgument {
        TokenLine item;                     // empty for a separator
        std::optional<char32_t> separator;  // U',' or U';'
    };
    // Splits PRINT's tokens into items and the separators "," and ";" at parenthesis depth
    // 0; two values written side by side are split as if a ";" stood between them.
    // ValueError "Mismatched parentheses in PRINT statement." when the depth does not
    // return to 0.
    std::vector<PrintArgument> _parse_print_args(const TokenLine& args);
    // PRINT, ? and SAY with the tokens after the word: lays the items out in zones, SPC and
    // TAB, keeps current_print_col/row and pending_print_separator, and hands the whole text
    // to the host's output in at most one call (with the CURSOR position when cursor_was_set).
    // An error of an item ends the statement before anything is shown.
    void _execute_print_command(const TokenLine& args);

    // --- Execution (run loop, direct mode, dispatch, IF, control flow, assignment) ---
    // Line steps per second aimed at, and steps run between two pacing waits. One chunk may
    // take no less than TARGET_SECONDS_PER_CHUNK; the wait is a sleep only when more than
    // 2 ms are left (sleeping 1.5 ms short of the end), then a busy wait on the monotonic
    // clock, because a sleep overshoots by far more than the 125 us a chunk is given.
    static constexpr int TARGET_IPS = 40000;
    static constexpr int CHUNK_SIZE = 5;
    static constexpr double TARGET_SECONDS_PER_CHUNK = double(CHUNK_SIZE) / TARGET_IPS;
    // SYSTEM waits this long at most for its farewell to be spoken, so a speech worker that
    // never answers cannot keep the application from closing.
    static constexpr double SYSTEM_FAREWELL_TIMEOUT_SECONDS = 5.0;
    // False removes the pacing wait (benchmarks of the console driver only).
    std::atomic<bool> pacing_enabled{true};

    // Runs the program from current_line_idx until it ends. Every call reports (true) and
    // then, once, (false, termination_reason) through the host's set_running_state, also when
    // the program is empty or the start index is past its end.
    void _run_execution_loop();
    // Asks the run to end with CONT possible; returns at once, from any thread. The branch
    // context is dropped at once when no other thread is executing BASIC, else by that
    // thread before its run loop or direct command returns.
    void stop();
    // CONT: continues at current_line_idx (after a STOP inside an IF branch, with the
    // command after that STOP).
    void resume_execution();
    // One line typed in interactive mode (UTF-8 or code points): a numbered line edits the
    // program, anything else is executed at once. BasicShutdown and errors of the program
    // image pass to the caller; every other error is output as "ERROR: %s".
    void run_command(const std::string& command_str);
    void run_command(std::u32string_view command_str);

    // The commands of a token line: cut at ":" tokens (and strings ending in ":"), blank
    // tokens skipped, REM and IF taking the rest of the line.
    std::vector<TokenLine> _split_line_into_commands(const TokenLine& tokens) const;
    // Executes one line's commands from the start index (after a NEXT loop, a RETURN or a
    // STOP); true when a command jumped or a branch context is active.
    bool _execute_single_line_commands(const VornixBasicLine& line_obj,
                                       const std::vector<int64_t>& sorted_line_numbers);
    // IF: jumps, opens a branch context (true) or does nothing (false).
    bool _execute_if_statement(const TokenLine& if_tokens, const VornixBasicLine& line_obj,
                               const std::vector<int64_t>& sorted_line_numbers,
                               int64_t cmd_part_index);
    // The next command of the active branch, or the end of the branch.
    bool _execute_next_then_command(const std::vector<int64_t>& sorted_line_numbers);
    // GOTO, RETURN, END, STOP, ON, NEXT, NEW, RUN, SYSTEM. `cmd_index` is the command's index
    // in its line; nothing for a command of an IF branch.
    bool _handle_jump_command(const TokenLine& tokens,
                              const std::vector<int64_t>& sorted_line_numbers,
                              std::optional<int64_t> cmd_index = std::nullopt);
    // Cuts at every token whose text is the delimiter, dropping empty pieces.
    std::vector<TokenLine> _split_args_by_delimiter(const TokenLine& tokens,
                                                    std::u32string_view delimiter) const;
    // target = expression (the tokens after LET, or a whole assignment without LET).
    void _handle_assignment(std::span<const Token> tokens);
    // FOR v = a TO b [STEP s]: sets v to a and pushes a FOR record.
    void _handle_for_loop(const TokenLine& tokens, const VornixBasicLine& line_obj,
                          int64_t cmd_index, bool in_context = false);

    // Statements other than control flow and assignment (standard_commands.cpp).
    void _handle_standard_command(const TokenLine& tokens, const VornixBasicLine& line_obj,
                                  int64_t cmd_index);
    void _handle_def_fn(const TokenLine& tokens);
    std::vector<TokenLine> _split_by_comma_outside_parens(const TokenLine& tokens) const;

    // Every change of program_lines while a run may be on (typed lines, RENUM, a POKE into
    // the program image, LOAD) calls this, so the run loop takes the new program at its next
    // step. The run loop and direct commands take the program afresh when they start.
    void _invalidate_prepared_program();

    // Internals of the execution files.
    std::shared_ptr<const PreparedProgram> _prepared_program(bool rebuild);
    bool _execute_prepared_commands(const VornixBasicLine& line_obj,
                                    const std::vector<PreparedCommand>& commands,
                                    const std::vector<int64_t>& sorted_line_numbers);
    // One line step over the prepared commands [first, last) of the line.
    bool _execute_line_step(const VornixBasicLine& line_obj, const PreparedCommand* first,
                            const PreparedCommand* last, const std::vector<int64_t>& sorted_line_numbers);
    // Where the step of a line begins, from the two flags last_jump_from_next and
    // resume_from_cmd_index as they are read (the step takes them after this).
    // `line_number` is the line's optional number or, known to be there, the number itself.
    template <class LineNumber>
    inline size_t _step_start(const LineNumber& line_number, bool from_next, int32_t resume) const;
    inline void _take_step_flags(bool from_next, int32_t resume);
    // The commands of a line from `from` on, in order, as one line step executes them.
    bool _execute_commands_from(const VornixBasicLine& line_obj, const PreparedCommand* first,
                                const PreparedCommand* from, const PreparedCommand* last,
                                const std::vector<int64_t>& sorted_line_numbers);
    // `cmd_index` by reference: an optional built just before the call and passed by value
    // is read back before its stores have landed, a stall on every jump.
    bool _execute_jump(CommandWord word, const TokenLine& tokens,
                       const std::vector<int64_t>& sorted_line_numbers, const std::optional<int64_t>& cmd_index);
    // NEXT: the usual one (one name, or none, closing the innermost loop, which is neither
    // skipped nor inside a branch, with a number in its variable) here; everything else,
    // with its errors, in _execute_next_general.
    bool _execute_next(const PreparedNext& next);
    bool _execute_next_general(const PreparedNext& next);
    bool _execute_gosub(const PreparedGosub& gosub, const std::vector<int64_t>& sorted_line_numbers,
                        int64_t cmd_index);
    void _execute_for(const PreparedFor& parts, const VornixBasicLine& line_obj, int64_t cmd_index,
                      bool in_context);
    bool _execute_prepared_if(const PreparedIf& parts, const VornixBasicLine& line_obj,
                              const std::vector<int64_t>& sorted_line_numbers);
    // An assignment prepared before, with its errors.
    void _execute_assignment(const PreparedAssignment& assignment);
    void _store_assignment(const PreparedAssignment& assignment, Value value);
    // Carries out an assignment that appends_to_target; false (nothing done) when the
    // general evaluation must do it.
    bool _append_in_place(const PreparedAssignment& assignment);
    // Moves the line index from the thread running BASIC, where no other thread writes it
    // (stop and the window only read it), so a release store is enough.
    void _jump_to(int64_t line_idx) { current_line_idx.store(line_idx, std::memory_order_release); }
    void _drop_branch_contexts();
    void _report_running_state(bool running);
    void _handle_run_error(const char* kind, const std::string& message, bool branch_step,
                           const PreparedProgram& program);
    std::atomic<uint64_t> _program_generation{1};
    std::shared_ptr<const PreparedProgram> _prepared;  // guarded by state_mutex
    mutable std::mutex _programs_folder_mutex;
    std::string _programs_folder;  // guarded by _programs_folder_mutex
    // Which thread executes BASIC now (run loop or direct command), and how deeply; guarded
    // by state_mutex. stop from another thread only asks that thread to drop the branch.
    std::thread::id _executing_thread;
    int _executing_depth = 0;
    std::atomic<bool> _branch_drop_requested{false};
    // The branch a STOP inside an IF branch left, advanced past the STOP, with the enclosing
    // branches; CONT makes it active again.
    struct StoppedBranch {
        BranchContext context;
        std::vector<BranchContext> stack;
    };
    std::optional<StoppedBranch> _stopped_branch;

    // --- Statements (standard_commands.cpp, statements_*.cpp) ---
    // Whether the upper-cased word is a statement of _handle_standard_command. Such a command
    // is never taken for an assignment, also when it holds a "=" (SAY A = B speaks).
    static bool _is_standard_statement_word(const std::u32string& upper_word);

private:
    void _charge_values_counted_afresh(size_t bytes);

    std::mutex host_mutex_;
    std::condition_variable host_idle_;
    BasicHost* host_ = nullptr;  // guarded by host_mutex_
    int host_calls_ = 0;         // calls in progress; guarded by host_mutex_

    int expression_depth_ = 0;
    size_t _value_budget_left = 0;  // what charge_values may count without counting afresh
};

}  // namespace vornix
