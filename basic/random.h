// The one pseudo-random generator of the process. RND, RANDOMIZE and the noise of the
// simulated temperature sensor all draw from it, so a sensor reading between two RND calls
// changes the numbers RND returns, as on the machine.
#pragma once

#include <cstdint>

namespace vornix {

// A uniform draw from [0, 1): never 1.0.
double random_draw();
// Reseeds from the operating system's source of randomness (RANDOMIZE, RND of a negative x).
void random_reseed_from_system();
// A fixed seed, so that tests can repeat a sequence.
void random_seed(uint64_t seed);

}  // namespace vornix
