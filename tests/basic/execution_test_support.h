// Shared by the execution tests: an interpreter whose output and running-state reports are
// recorded (thread-safe, since runs may happen on a thread of the test), loaded from
// listing text.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "basic/program_line.h"
#include "test_interpreter.h"
#include "common/text.h"

namespace vornix::test {

class ExecutionFixture : public ::testing::Test {
protected:
    ExecutionFixture() : in(options()) { in.pacing_enabled = false; }

    InterpreterOptions options() {
        InterpreterOptions o;
        o.output_callback = [this](const std::string& text, const OutputOptions& opts) {
            std::lock_guard lock(mutex_);
            output_ += text;
            if (opts.add_newline) output_ += "\n";
        };
        o.set_running_state_callback = [this](bool running, std::optional<std::string> reason) {
            std::lock_guard lock(mutex_);
            reports_.push_back(running ? "start" : "end:" + reason.value_or("none"));
        };
        return o;
    }

    // Loads the listing (lines separated by "\n") as the main window does before a run.
    void load(const std::string& listing) {
        in.reset();
        in.load_program(text_to_lines(utf8_to_u32(listing)));
        in.current_line_idx = 0;
    }

    // Loads and runs the listing on this thread; returns what it printed.
    std::string run(const std::string& listing) {
        load(listing);
        in.is_running = true;
        in._run_execution_loop();
        return take_output();
    }

    std::string take_output() {
        std::lock_guard lock(mutex_);
        std::string out = std::move(output_);
        output_.clear();
        return out;
    }
    std::vector<std::string> reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    void clear_reports() {
        std::lock_guard lock(mutex_);
        reports_.clear();
    }

    std::mutex mutex_;
    std::string output_;
    std::vector<std::string> reports_;
    TestInterpreter in;
};

}  // namespace vornix::test
