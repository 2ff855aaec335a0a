#include "platform/Random.h"

namespace hm {
namespace {
// PCG32 (O'Neill): small state, good statistics, identical results on every platform.
struct Pcg32 {
  uint64_t state = 0x853c49e6748fea9bULL;
  uint64_t inc = 0xda3e39cb94b95bdbULL;
  uint32_t Next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
};
Pcg32 g_rng;
}  // namespace

void Random::Seed(uint64_t seed) { SeedStream(seed, seed); }

void Random::SeedStream(uint64_t state, uint64_t stream) {
  g_rng.state = 0;
  g_rng.inc = (stream << 1u) | 1u;
  g_rng.Next();
  g_rng.state += state;
  g_rng.Next();
}

uint32_t Random::Next() { return g_rng.Next(); }

float Random::Value() {
  // 24 bits over 2^24 - 1 steps, so both 0 and 1 can come up.
  return static_cast<float>(g_rng.Next() >> 8) * (1.0f / 16777215.0f);
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int max) {
  if (max <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  // Rejection keeps every value equally likely.
  uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  uint32_t r;
  do r = g_rng.Next(); while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + r % span);
}

}  // namespace hm
