// Console driver of the BASIC core: lists, converts and runs programs without a window.
// Used by tests and benchmarks; not a user feature.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <pthread.h>
#include <thread>
#include <utility>
#include <stdlib.h>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "basic/errors.h"
#include "basic/line_bytes.h"
#include "basic/memory_map.h"
#include "basic/program_file.h"
#include "basic/program_line.h"
#include "basic/vornix_interpreter.h"
#include "common/atomic_file.h"
#include "common/format.h"
#include "common/i18n.h"
#include "common/text.h"
#include "input/input_turns.h"

namespace {

using vornix::_;

int usage();

void print_error(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }

void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// The numbered lines of a listing in the listing's order. Unnumbered lines are direct
// commands and are not part of a program.
std::vector<vornix::VornixBasicLine> program_lines_of_listing(std::string_view utf8) {
    std::vector<vornix::VornixBasicLine> lines = vornix::utf8_text_to_lines(utf8);
    std::erase_if(lines, [](const vornix::VornixBasicLine& line) {
        return !line.line_number || *line.line_number < 0;
    });
    return lines;
}

bool has_extension(const std::string& path, std::string_view extension) {
    if (path.size() < extension.size()) return false;
    std::string tail = path.substr(path.size() - extension.size());
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == extension;
}

// A tokenised program file as the application loads it, its lines in file order; its
// messages go to standard error.
bool read_tokenised_program(const std::string& path, std::vector<vornix::VornixBasicLine>& lines) {
    vornix::ParsedProgramFile parsed;
    try {
        parsed = vornix::parse_bas_file(path);
    } catch (const std::runtime_error& e) {
        print_error(vornix::format_message(_("Cannot read the file: %s"), {e.what()}));
        return false;
    }
    for (const auto& message : parsed.parsing_errors) print_error(message);
    lines = std::move(parsed.lines_list);
    return true;
}

// The numbered lines of FILE in the file's order: a tokenised file when its name ends in
// ".bas" (any letter case), otherwise a UTF-8 listing. A later line with the number of an
// earlier one replaces it when the lines make a program (load_program and read_program).
bool read_program_lines(const std::string& path, std::vector<vornix::VornixBasicLine>& lines) {
    if (has_extension(path, ".bas")) return read_tokenised_program(path, lines);
    std::string bytes;
    try {
        bytes = vornix::read_file(path);
    } catch (const std::runtime_error& e) {
        print_error(vornix::format_message(_("Cannot read the file: %s"), {e.what()}));
        return false;
    }
    lines = program_lines_of_listing(bytes);
    return true;
}

// The program of FILE by ascending line number.
bool read_program(const std::string& path, std::map<int64_t, vornix::VornixBasicLine>& program) {
    std::vector<vornix::VornixBasicLine> lines;
    if (!read_program_lines(path, lines)) return false;
    for (auto& line : lines) program.insert_or_assign(*line.line_number, std::move(line));
    return true;
}

// vbasic list FILE: the listing text of every program line of a UTF-8 listing or of a
// tokenised program file.
int list_command(const std::vector<std::string>& args) {
    std::map<int64_t, vornix::VornixBasicLine> program;
    if (!read_program(args[0], program)) return 1;
    std::u32string text;
    std::string utf8;
    for (const auto& [number, line] : program) {
        line.write_text(text);
        utf8.clear();
        vornix::append_utf8(utf8, text);
        print_line(utf8);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The listing of the program, each line ended by "\n".
std::string listing_of(const std::map<int64_t, vornix::VornixBasicLine>& program) {
    std::string listing;
    std::u32string text;
    for (const auto& [number, line] : program) {
        line.write_text(text);
        vornix::append_utf8(listing, text);
        listing += '\n';
    }
    return listing;
}

// The file the application saves for the loaded program: the records its image holds,
// each line's own bytes when it was read from a file, else the image encoder's bytes (kept
// in `made`); the empty program has no image and is written from its lines.
vornix::Bytes saved_program_file(const std::map<int64_t, vornix::VornixBasicLine>& program) {
    if (program.empty()) return vornix::serialize_program_lines(program);
    std::vector<vornix::Bytes> made;
    for (const auto& [number, line] : program)
        if (!line.raw_line) made.push_back(vornix::_tokenize_line_tokens_to_bytes(line.tokens));
    vornix::TokenizedProgramLineViews records;
    records.reserve(program.size());
    auto next_made = made.begin();
    for (const auto& [number, line] : program)
        records.emplace_back(number, line.raw_line ? *line.raw_line : *next_made++);
    return vornix::_serialize_tokenized_program_line_views(records);
}

// vbasic save IN OUT: IN (listing or tokenised file) written as OUT, a UTF-8 listing when
// OUT ends in ".txt", else a tokenised file as the application saves a loaded program.
// OUT "-" writes to standard output, so that the driver checks can compare the bytes.
int save_command(const std::vector<std::string>& args) {
    std::map<int64_t, vornix::VornixBasicLine> program;
    if (!read_program(args[0], program)) return 1;
    const std::string& out_path = args[1];
    std::string contents;
    try {
        if (has_extension(out_path, ".txt")) {
            contents = listing_of(program);
        } else {
            vornix::Bytes file = saved_program_file(program);
            contents.assign(file.begin(), file.end());
        }
    } catch (const vornix::BasicError& e) {
        print_error(vornix::format_message(_("Cannot save file: %s"), {e.message()}));
        return 1;
    }
    if (out_path == "-") {
        std::fwrite(contents.data(), 1, contents.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    try {
        // The file is in place even when its folder could not be synced: saved.
        if (const std::string unsynced = vornix::write_file_atomically(out_path, contents); !unsynced.empty())
            print_error(vornix::format_message(_("Warning: the file is saved, but its folder could not be synced: %s"),
                                               {unsynced}));
    } catch (const std::runtime_error& e) {
        print_error(vornix::format_message(_("Cannot save file: %s"), {e.what()}));
        return 1;
    }
    return 0;
}


// --- vbasic run / vbasic exec: the interpreter without a window ---

// What the window would be told: program output to standard output, speech and sound
// requests to standard error. INPUT is answered from standard input with the input field's
// rules (InputTurns): the prompt or "Enter data", the typed line echoed after it, the line
// cut at its commas, "Please re-type" and the question again for a non-number. When standard
// input ends while INPUT waits, the run is stopped and input_ended() says so.
class ConsoleHost : public vornix::BasicHost {
public:
    explicit ConsoleHost(const std::optional<std::string>& ram_path) {
        if (ram_path) {
            memory_ = std::make_unique<vornix::MemoryMap>(*ram_path);
        } else {
            // Never the user's own ram.dat: a fresh image in a folder of this run only.
            char pattern[] = "/tmp/vbasic-XXXXXX";
            if (const char* dir = ::mkdtemp(pattern)) {
                temp_dir_ = dir;
                memory_ = std::make_unique<vornix::MemoryMap>(temp_dir_ + "/ram.dat");
            }
        }
        vornix::InterpreterServices services;
        services.tts_queue = &speech_;
        services.sound_queue = &sound_;
        services.memory_map = memory_.get();
        interpreter_ = std::make_unique<vornix::VornixInterpreter>(services);
        interpreter_->set_host(this);
        workers_.emplace_back([this] { serve(speech_, [](const vornix::SpeechRequest& r) {
            return std::string("speech ") + vornix::kind_name(r.kind) + (r.text ? " " + *r.text : "");
        }); });
        workers_.emplace_back([this] { serve(sound_, [](const vornix::SoundRequest& r) {
            std::string line = std::string("sound ") + vornix::kind_name(r.kind);
            for (double f : r.tone.frequencies) line += " " + vornix::number_text(f);
            if (r.kind == vornix::SoundKind::SOUND || r.kind == vornix::SoundKind::SOUND_THEN_TTS)
                line += " length " + vornix::number_text(r.tone.length) + " shape " + std::to_string(r.tone.shape);
            if (!r.text.empty()) line += " " + r.text;
            if (r.kind == vornix::SoundKind::CLICK) line += " " + std::to_string(r.click);
            if (r.pitch_period) line += " pitch " + std::to_string(*r.pitch_period);
            return line;
        }); });
    }
    ~ConsoleHost() {
        done_ = true;
        // A request of no kind wakes each worker at once rather than after its wait runs out.
        speech_.put(vornix::SpeechRequest{});
        sound_.put(vornix::SoundRequest{});
        for (auto& worker : workers_) worker.join();
        interpreter_->remove_host(this);
        interpreter_.reset();
        memory_.reset();
        if (!temp_dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(temp_dir_, ignored);
        }
    }

    vornix::VornixInterpreter& interpreter() { return *interpreter_; }
    const std::string& last_reason() const { return last_reason_; }
    bool input_ended() const { return input_ended_; }
    // exec: RUN and CONT run the program on the thread of the command.
    void run_commands_here() { runs_here_ = true; }
    // The name a LOAD asked for since the last call, taken out.
    std::optional<std::string> take_pending_load() { return std::exchange(pending_load_, std::nullopt); }

    void output(const std::string& text, const vornix::OutputOptions& o) override {
        std::fwrite(text.data(), 1, text.size(), stdout);
        if (o.add_newline) std::fputc('\n', stdout);
    }
    std::vector<vornix::Value> input(const std::optional<vornix::Value>& prompt,
                                     const std::vector<vornix::InputVariable>& vars) override {
        return answer_input(prompt, vars);
    }
    void set_running_state(bool running, std::optional<std::string> reason) override {
        if (!running) last_reason_ = reason.value_or("");
    }
    bool load_file(const std::string& name) override {
        pending_load_ = name;
        return true;
    }
    void start_run(std::optional<int64_t> start_line) override {
        if (!runs_here_) return;
        vornix::VornixInterpreter& in = *interpreter_;
        std::vector<vornix::VornixBasicLine> lines = in.program();
        if (lines.empty()) {
            output(_("Program is empty."), {});
            return;
        }
        in.reset();
        in.load_program(std::move(lines));
        if (!in.go_to_line(start_line)) {
            output(vornix::format_message(_("ERROR: Line %s does not exist."), {std::to_string(*start_line)}), {});
            return;
        }
        in.run();
    }
    bool continue_program() override {
        if (!runs_here_) return false;
        interpreter_->resume_execution();
        return true;
    }

private:
    std::vector<vornix::Value> answer_input(const std::optional<vornix::Value>& prompt,
                                            const std::vector<vornix::InputVariable>& vars) {
        std::optional<std::string> prompt_text;
        if (prompt) {
            prompt_text = vornix::u32_to_utf8(std::holds_alternative<std::u32string>(*prompt)
                                                  ? std::get<std::u32string>(*prompt)
                                                  : vornix::number_text_u32(std::get<double>(*prompt)));
        }
        std::vector<bool> is_text;
        for (const auto& var : vars) is_text.push_back(var.is_string);
        vornix::InputTurns turns(std::move(prompt_text), std::move(is_text));
        while (!turns.finished() && !input_ended_) {
            const std::string shown = turns.prompt();
            std::fwrite(shown.data(), 1, shown.size(), stdout);
            std::fflush(stdout);
            std::string line;
            if (!std::getline(std::cin, line)) {
                // Nobody is left to answer: a program that asks again would wait for ever.
                std::fputc('\n', stdout);
                input_ended_ = true;
                interpreter_->stop();
                break;
            }
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string echo = vornix::InputTurns::echo(line);
            std::fwrite(echo.data(), 1, echo.size(), stdout);
            if (!turns.take_line(vornix::utf8_to_u32(line))) print_line(vornix::InputTurns::retype_message());
        }
        std::vector<vornix::Value> answers;
        for (size_t i = 0; i < turns.answers().size(); ++i) {
            const auto& answer = turns.answers()[i];
            if (answer) answers.emplace_back(*answer);
            else if (vars[i].is_string) answers.emplace_back(std::u32string());
            else answers.emplace_back(0.0);
        }
        return answers;
    }

    template <typename Queue, typename Describe>
    void serve(Queue& queue, Describe describe) {
        while (!done_ || !queue.empty()) {
            auto request = queue.get(std::chrono::milliseconds(20));
            if (!request) continue;
            if (request->kind != decltype(request->kind)::None) {
                std::string line = describe(*request);
                std::fprintf(stderr, "%s\n", line.c_str());
            }
            if (request->done) request->done->set();
            queue.task_done();
        }
    }

    std::string temp_dir_;
    std::unique_ptr<vornix::MemoryMap> memory_;
    vornix::SpeechQueue speech_;
    vornix::SoundQueue sound_;
    std::unique_ptr<vornix::VornixInterpreter> interpreter_;
    std::atomic<bool> done_{false};
    std::vector<std::thread> workers_;
    std::string last_reason_;
    bool runs_here_ = false;
    std::optional<std::string> pending_load_;  // only the thread executing BASIC uses it
    bool input_ended_ = false;  // only the thread executing BASIC reads and writes it
};

// The end of a run whose INPUT found standard input at its end.
int input_ended_status() {
    std::fflush(stdout);
    print_error(_("Standard input ended while INPUT was waiting for an answer."));
    return 1;
}

struct RunOptions {
    std::vector<std::string> files;
    bool unpaced = false;
    std::optional<std::string> ram;
    std::optional<std::string> programs;  // LOAD and SAVE folder; the current one without it
};

std::optional<RunOptions> parse_run_options(const std::vector<std::string>& args) {
    RunOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--unpaced") {
            options.unpaced = true;
        } else if (args[i] == "--ram" && i + 1 < args.size()) {
            options.ram = args[++i];
        } else if (args[i] == "--programs" && i + 1 < args.size()) {
            options.programs = args[++i];
        } else if (args[i].rfind("--", 0) == 0) {
            return std::nullopt;
        } else {
            options.files.push_back(args[i]);
        }
    }
    return options;
}

// Interrupts (Ctrl+C, a terminating signal) become the window's interrupt command: stop.
// The signals are blocked in every thread (block_interrupts runs before any thread starts)
// and taken by a thread of their own with sigwait, so stop never runs in a signal handler.
sigset_t interrupt_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    return signals;
}

void block_interrupts() {
    sigset_t signals = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

class InterruptWatcher {
public:
    explicit InterruptWatcher(vornix::VornixInterpreter& interpreter) {
        thread_ = std::thread([&interpreter] {
            sigset_t signals = interrupt_signals();
            int signal = 0;
            while (sigwait(&signals, &signal) == 0 && signal != SIGUSR1) interpreter.stop();
        });
    }
    ~InterruptWatcher() {
        pthread_kill(thread_.native_handle(), SIGUSR1);
        thread_.join();
    }

private:
    std::thread thread_;
};

// LOAD and SAVE of the console: both work in the programs folder (--programs DIR, else the
// current folder). LOAD "name" looks for the name itself when it has an extension, else for
// name.bas, then name.txt, as the window does. As in the window, the program is loaded once
// the command that asked for it has finished, never in the middle of a run.
class ConsolePrograms {
public:
    ConsolePrograms(ConsoleHost& host, const std::optional<std::string>& folder)
        : host_(host), in_(host.interpreter()) {
        in_.set_programs_folder(folder.value_or(""));
    }

    // Carries out a LOAD that the last command asked for.
    void load_pending() {
        const std::optional<std::string> pending = host_.take_pending_load();
        if (!pending) return;
        const std::string& name = *pending;
        namespace fs = std::filesystem;
        const std::string folder = in_.programs_folder();
        fs::path base = folder.empty() ? fs::current_path() : fs::path(folder);
        std::vector<fs::path> candidates;
        if (fs::path(name).has_extension()) {
            candidates.push_back(base / name);
        } else {
            candidates.push_back(base / (name + ".bas"));
            candidates.push_back(base / (name + ".txt"));
        }
        for (const auto& candidate : candidates) {
            std::error_code ec;
            if (!fs::is_regular_file(candidate, ec)) continue;
            std::vector<vornix::VornixBasicLine> lines;
            if (!read_program_lines(candidate.string(), lines)) return;
            try {
                in_.reset();
                in_.load_program(std::move(lines));
            } catch (const vornix::BasicError& e) {
                host_.output(vornix::format_message(_("ERROR: %s"), {e.message()}), {});
            }
            return;
        }
        host_.output(vornix::format_message(_("ERROR: File '%s' not found."), {name}), {});
    }

private:
    ConsoleHost& host_;
    vornix::VornixInterpreter& in_;
};

// vbasic run FILE [--unpaced] [--ram PATH]: runs the program to its end. Exit status 0 when
// it ended by itself, 1 on a run-time error or when standard input ended while INPUT waited,
// 2 when interrupted.
int run_program_command(const std::vector<std::string>& args) {
    auto options = parse_run_options(args);
    if (!options || options->files.size() != 1) return usage();
    std::vector<vornix::VornixBasicLine> lines;
    if (!read_program_lines(options->files[0], lines)) return 1;

    block_interrupts();
    ConsoleHost host(options->ram);
    vornix::VornixInterpreter& in = host.interpreter();
    ConsolePrograms programs(host, options->programs);
    in.set_pacing_enabled(!options->unpaced);
    try {
        in.reset();
        in.load_program(std::move(lines));
    } catch (const vornix::BasicError& e) {
        print_error(vornix::format_message(_("ERROR: %s"), {e.message()}));
        return 1;
    }
    in.go_to_line(std::nullopt);
    {
        InterruptWatcher interrupts(in);
        in.run();
    }
    std::fflush(stdout);
    if (host.input_ended()) return input_ended_status();
    if (host.last_reason() == "error") return 1;
    if (host.last_reason() == "interrupted") return 2;
    return 0;
}

// vbasic exec [--ram PATH]: every line of standard input as if typed in interactive mode.
// RUN and CONT run the program to its end before the next line is read; INPUT takes its
// answers from the lines that follow. Exit status 1 when standard input ended while INPUT
// waited, else 0.
int exec_command(const std::vector<std::string>& args) {
    auto options = parse_run_options(args);
    if (!options || !options->files.empty()) return usage();
    block_interrupts();
    ConsoleHost host(options->ram);
    vornix::VornixInterpreter& in = host.interpreter();
    ConsolePrograms programs(host, options->programs);
    host.run_commands_here();
    InterruptWatcher interrupts(in);
    std::string typed;
    while (!host.input_ended() && std::getline(std::cin, typed)) {
        try {
            in.run_command(typed);
            programs.load_pending();
        } catch (const vornix::BasicShutdown&) {
            break;
        } catch (const vornix::BasicError& e) {
            host.output(vornix::format_message(_("ERROR: %s"), {e.message()}), {});
        }
        std::fflush(stdout);
    }
    if (host.input_ended()) return input_ended_status();
    std::fflush(stdout);
    return 0;
}

constexpr size_t ANY_ARGUMENTS = static_cast<size_t>(-1);

struct Subcommand {
    const char* name;
    const char* arguments;  // shown in the usage line
    size_t argument_count;  // ANY_ARGUMENTS: the command checks its own arguments
    int (*run)(const std::vector<std::string>& args);
};

const Subcommand SUBCOMMANDS[] = {
    {"list", "FILE", 1, list_command},
    {"save", "IN OUT", 2, save_command},
    {"run", "FILE [--unpaced] [--ram PATH] [--programs DIR]", ANY_ARGUMENTS, run_program_command},
    {"exec", "[--ram PATH] [--programs DIR]", ANY_ARGUMENTS, exec_command},
};

int usage() {
    for (const auto& sub : SUBCOMMANDS)
        print_error(vornix::format_message(_("usage: vbasic %s %s"), {sub.name, sub.arguments}));
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The tests run every case both ways: VORNIX_GENERAL_STEPS=1 forces the general line
    // step and the general evaluator wherever the quick steps and prepared expressions run.
    if (const char* general = std::getenv("VORNIX_GENERAL_STEPS"); general && std::string_view(general) == "1")
        vornix::VornixInterpreter::set_general_steps_only(true);
    if (argc < 2) return usage();
    std::string_view name = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& sub : SUBCOMMANDS) {
        if (name != sub.name) continue;
        if (sub.argument_count != ANY_ARGUMENTS && args.size() != sub.argument_count) return usage();
        return sub.run(args);
    }
    return usage();
}
