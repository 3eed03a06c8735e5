// Shared by the statement tests: an interpreter with its own emulated memory and programs
// folder, whose output, sound requests and callbacks are recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "basic/errors.h"
#include "basic/memory_map.h"
#include "basic/program_line.h"
#include "test_interpreter.h"
#include "common/requests.h"
#include "common/text.h"

namespace vornix::test {

// Serves a sound queue as the sound worker does, recording each request and finishing it
// at once. Stops when it gets a request without a kind, as the sound worker's stop() puts.
class RecordingSoundWorker {
public:
    explicit RecordingSoundWorker(SoundQueue& queue) : queue_(queue), thread_([this] { serve(); }) {}
    ~RecordingSoundWorker() {
        queue_.put(SoundRequest{});
        thread_.join();
    }
    std::vector<SoundRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve() {
        for (;;) {
            auto request = queue_.get();
            if (!request) continue;
            if (request->kind == SoundKind::None) return;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(*request);
            }
            if (request->done) request->done->set();
            queue_.task_done();
        }
    }

    SoundQueue& queue_;
    std::mutex mutex_;
    std::vector<SoundRequest> requests_;
    std::thread thread_;
};

class StatementFixture : public ::testing::Test {
protected:
    StatementFixture()
        : dir_(std::filesystem::temp_directory_path() /
               ("vornix-stmt-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          memory_((std::filesystem::create_directories(dir_ / "programs"), (dir_ / "ram.dat").string())),
          interp_(options()) {
        interp_.set_programs_folder((dir_ / "programs").string());
    }
    ~StatementFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    InterpreterOptions options() {
        InterpreterOptions o;
        o.memory_map = &memory_;
        o.output_callback = [this](const std::string& text, const OutputOptions& opts) {
            output_ += text;
            if (opts.add_newline) output_ += "\n";
            pitches_.push_back(opts.pitch);
        };
        o.input_callback = [this](const std::optional<Value>& prompt, const std::vector<InputVariable>& vars) {
            prompts_.push_back(prompt);
            asked_.push_back(vars);
            std::vector<Value> result;
            if (!answers_.empty()) {
                result = answers_.front();
                answers_.erase(answers_.begin());
            }
            return result;
        };
        o.update_editor_callback = [this] { ++editor_updates_; };
        return o;
    }

    // Loads the listing as the program and runs it to its end.
    void run_program(const std::string& listing) {
        interp_.reset();
        interp_.load_program(text_to_lines(utf8_to_u32(listing)));
        interp_.current_line_idx = 0;
        interp_._run_execution_loop();
    }

    // Loads the listing as the program without running it.
    void load(const std::string& listing) {
        interp_.reset();
        interp_.load_program(text_to_lines(utf8_to_u32(listing)));
    }

    // One direct-mode line.
    void direct(const std::string& line) { interp_.run_command(line); }

    std::string listing() {
        std::string text;
        for (const auto& [number, line] : interp_.program_lines) text += u32_to_utf8(line.to_text()) + "\n";
        return text;
    }

    std::filesystem::path dir_;
    MemoryMap memory_;
    std::string output_;
    std::vector<int> pitches_;
    std::vector<std::optional<Value>> prompts_;
    std::vector<std::vector<InputVariable>> asked_;
    std::vector<std::vector<Value>> answers_;
    int editor_updates_ = 0;
    TestInterpreter interp_;
};

}  // namespace vornix::test
