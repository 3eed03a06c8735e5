// How fast speech starts and stops through the speech queue, with espeak-ng on SDL's dummy
// driver: from putting "SPEAK_PURGE" to the first non-silent sample handed to SDL, and from
// putting "INTERRUPT" to the last one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/speech_espeak.h"
#include "audio/speech_worker.h"
#include "common/gui_post.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Steady-clock times in nanoseconds, written by the sample callback and read by the benchmark
// loops; they are atomic so that the two may run on different threads. Zero in the first one means
// that nothing loud has come since it was cleared.
std::atomic<long long> first_loud_ns{0};
std::atomic<long long> last_loud_ns{0};

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void on_samples(const int16_t* samples, size_t count) {
    // Samples from -200 to 200 count as silence. One sample beyond that makes the whole buffer
    // loud, and the buffer gets a single time.
    bool loud = std::any_of(samples, samples + count, [](int16_t s) { return s > 200 || s < -200; });
    if (!loud) return;
    long long t = now_ns();
    long long expected = 0;
    // The exchange succeeds only while the value is still zero, so the first loud buffer keeps its
    // time while the last time moves on with each one.
    first_loud_ns.compare_exchange_strong(expected, t);
    last_loud_ns = t;
}

// The queue is declared before the worker that is constructed with it, and is therefore destroyed
// after it.
struct Setup {
    vornix::SpeechQueue queue;
    vornix::SpeechWorker worker{queue, [] {
                                    vornix::EspeakOptions options;
                                    options.on_samples_handed = on_samples;
                                    return vornix::create_espeak_voice("en", options);
                                }};
    Setup() {
        // The final 0 leaves a driver already chosen in the environment in place.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // There is no GUI loop here, so posted calls run at once on the thread that posts them.
        vornix::set_gui_poster([](vornix::GuiCall call) { call(); });
        worker.start();
        auto done = std::make_shared<vornix::Event>();
        queue.put(vornix::SpeechRequest::speak_blocking("", 56, done));
        done->wait(10s);
    }
};

Setup& setup() {
    // Both benchmarks share this one worker. They fetch it before their loops, which keeps its
    // start-up out of the timings.
    static Setup s;
    return s;
}

// A timeout is not reported to the caller. The 200 microsecond polling step does not blur the
// results, since those come from times taken in the callback.
void wait_for(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = Clock::now() + timeout;
    while (!condition() && Clock::now() < deadline) std::this_thread::sleep_for(200us);
}

void BM_PurgeToFirstSample(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        // Speech left from the previous pass is stopped and given 50 ms to drain before the time
        // is cleared; a late loud buffer would otherwise be taken for the start of the new
        // sentence.
        s.queue.put(vornix::SpeechRequest::interrupt());
        std::this_thread::sleep_for(50ms);
        first_loud_ns = 0;
        long long start = now_ns();
        s.queue.put(vornix::SpeechRequest::speak_purge("Hello, this is the speech worker."));
        wait_for([] { return first_loud_ns.load() != 0; }, 2000ms);
        state.SetIterationTime((first_loud_ns.load() - start) / 1e9);
    }
}
BENCHMARK(BM_PurgeToFirstSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_InterruptToLastSample(benchmark::State& state) {
    auto& s = setup();
    for (auto _ : state) {
        first_loud_ns = 0;
        s.queue.put(vornix::SpeechRequest::speak_purge("This sentence is long enough to be interrupted."));
        wait_for([] { return first_loud_ns.load() != 0; }, 2000ms);
        // The sentence is left to sound for 100 ms, so that the interrupt falls in the middle of
        // speech.
        std::this_thread::sleep_for(100ms);
        long long start = now_ns();
        s.queue.put(vornix::SpeechRequest::interrupt());
        std::this_thread::sleep_for(100ms);
        // If no loud buffer followed the interrupt, the last time lies before start and the
        // difference is negative; it then counts as zero. A buffer 4 ms after start gives 0.004
        // seconds.
        double seconds = std::max(0LL, last_loud_ns.load() - start) / 1e9;
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_InterruptToLastSample)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
