// The paced rate of the run loop: a program of known line steps run with pacing on, its
// wall time turned into line steps per second (target 40000) and the deviation in percent.
// A plain line and an expression-heavy one: the rate must hold as long as a chunk of five
// steps computes in less than its 125 microseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "basic/program_line.h"
#include "basic/vornix_interpreter.h"
#include "common/text.h"

namespace {

constexpr int ITERATIONS = 20000;  // 40002 line steps: about one second

void run_paced(benchmark::State& state, const std::string& body) {
    const std::string program = "10 K=0\n20 " + body + "\n30 IF K<" + std::to_string(ITERATIONS) +
                                " THEN 20\n40 END\n";
    const double steps = 1 + 2.0 * ITERATIONS + 1;
    double rate = 0;
    for (auto _ : state) {
        vornix::VornixInterpreter interpreter;
        interpreter.load_program(vornix::text_to_lines(vornix::utf8_to_u32(program)));
        interpreter.go_to_line(std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        interpreter.run_from_current_line();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());
        rate = steps / elapsed.count();
    }
    state.counters["steps_per_s"] = rate;
    state.counters["deviation_pct"] = (rate - vornix::VornixInterpreter::TARGET_IPS) * 100.0 /
                                      vornix::VornixInterpreter::TARGET_IPS;
}

void BM_PacedPlainLine(benchmark::State& state) { run_paced(state, "K=K+1"); }
void BM_PacedExpressionLine(benchmark::State& state) {
    run_paced(state, "K=K+1:A=SIN(K)*COS(K)+SQR(K*K+1)/(K+1)^2-INT(K/3)*ABS(K-7)+LEN(STR$(K))");
}

}  // namespace

BENCHMARK(BM_PacedPlainLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PacedExpressionLine)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
