/*
 * Forwards each call to one file-local PCG32 generator, so all callers share a single sequence and
 * every draw changes what later callers get.
 */
#include "platform/Random.h"

#include "platform/Pcg32.h"

namespace hm {
namespace {
Pcg32 g_rng;
}  // namespace

void Random::Seed(uint64_t seed) { SeedStream(seed, seed); }
void Random::SeedStream(uint64_t state, uint64_t stream) { g_rng.Seed(state, stream); }
uint32_t Random::Next() { return g_rng.Next(); }
float Random::Value() { return g_rng.Value(); }
float Random::Range(float min, float max) { return g_rng.Range(min, max); }
int Random::Range(int min, int max) { return g_rng.Range(min, max); }

}  // namespace hm
