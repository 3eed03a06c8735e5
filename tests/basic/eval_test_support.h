// Shared by the evaluation tests: token lists made from BASIC text, an interpreter with its
// own emulated memory, and readable values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "basic/errors.h"
#include "basic/memory_map.h"
#include "basic/prepared_expression.h"
#include "basic/program_line.h"
#include "test_interpreter.h"
#include "common/text.h"

namespace vornix::test {

// The tokens of an expression as a program line holds them. The expression follows PRINT
// so that a leading number is never taken for a line number.
inline TokenLine tokens_of(const std::string& expression) {
    auto lines = text_to_lines(utf8_to_u32("PRINT " + expression));
    if (lines.empty()) return {};
    TokenLine tokens = lines[0].tokens;
    tokens.erase(tokens.begin());
    return tokens;
}

inline std::string show(const Value& v) {
    if (is_string(v)) return "text \"" + u32_to_utf8(std::get<std::u32string>(v)) + "\"";
    return "number " + number_text(std::get<double>(v));
}

// Equal values; a number also matches when both are not-a-number, and zeros by sign.
inline bool same_value(const Value& a, const Value& b) {
    if (is_string(a) != is_string(b)) return false;
    if (is_string(a)) return a == b;
    double x = std::get<double>(a), y = std::get<double>(b);
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
}

inline Value num(double d) { return d; }
inline Value txt(const std::string& s) { return utf8_to_u32(s); }

class EvalFixture : public ::testing::Test {
protected:
    EvalFixture()
        : dir_(std::filesystem::temp_directory_path() /
               ("vornix-eval-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          memory_((std::filesystem::create_directories(dir_), (dir_ / "ram.dat").string())),
          interp_(options()) {}
    InterpreterOptions options() {
        InterpreterOptions o;
        o.memory_map = &memory_;
        return o;
    }
    ~EvalFixture() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    Value eval(const std::string& expression) {
        return interp_._eval_expr_from_tokens(tokens_of(expression));
    }

    std::filesystem::path dir_;
    MemoryMap memory_;
    TestInterpreter interp_;
};

// The two ways an expression is evaluated: prepared once, as statements keep it, which
// leaves to the general evaluator whatever it does not compute itself; and the general
// evaluator alone, as the test switch forces it everywhere (no DEF FN body is prepared then).
enum class EvalPath { Prepared, General };

inline std::string eval_path_name(const ::testing::TestParamInfo<EvalPath>& info) {
    return info.param == EvalPath::Prepared ? "Prepared" : "General";
}

// An EvalFixture whose eval and cond take the path of the test's parameter; every table of
// expected values is checked along both.
class EvalPathFixture : public EvalFixture, public ::testing::WithParamInterface<EvalPath> {
protected:
    void SetUp() override { set_general_steps_only(GetParam() == EvalPath::General); }
    void TearDown() override { set_general_steps_only(false); }

    Value eval(const std::string& expression) { return eval_tokens(tokens_of(expression)); }
    Value eval_tokens(const TokenLine& tokens) {
        if (const auto prepared = PreparedExpression::for_entry_point(tokens)) {
            Value value;
            if (prepared->compute_value(interp_, value)) return value;
        }
        return interp_._eval_expr_from_tokens(tokens);
    }
    // A condition as IF reads it.
    bool cond(const std::string& text) {
        const TokenLine tokens = tokens_of(text);
        if (const auto prepared = PreparedExpression::for_condition(tokens)) {
            double truth;
            if (prepared->compute(interp_, truth)) return truth != 0.0;
        }
        return interp_.eval_bool(tokens);
    }
};

// Runs `f` and returns the kind and message of the BASIC error it raises ("none" if none).
template <typename F>
std::pair<std::string, std::string> error_of(F&& f) {
    try {
        f();
    } catch (const BasicError& e) {
        return {e.kind(), e.message()};
    }
    return {"none", ""};
}

}  // namespace vornix::test
