#include "basic/random.h"

#include <mutex>
#include <random>

namespace vornix {
namespace {

struct SharedGenerator {
    std::mutex mutex;
    std::mt19937_64 engine{std::random_device{}()};
};

SharedGenerator& shared() {
    static SharedGenerator generator;
    return generator;
}

}  // namespace

double random_draw() {
    auto& g = shared();
    std::lock_guard lock(g.mutex);
    // The top 53 bits scaled by 2^-53: exactly representable, so the result stays below 1.0
    // (std::generate_canonical may round up to 1.0).
    return static_cast<double>(g.engine() >> 11) * 0x1.0p-53;
}

void random_reseed_from_system() {
    auto& g = shared();
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device()};
    std::lock_guard lock(g.mutex);
    g.engine.seed(seq);
}

void random_seed(uint64_t seed) {
    auto& g = shared();
    std::lock_guard lock(g.mutex);
    g.engine.seed(seed);
}

}  // namespace vornix
