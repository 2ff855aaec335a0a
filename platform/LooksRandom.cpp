#include "platform/LooksRandom.h"

namespace hm {
namespace {
// PCG32, as the play stream, on a stream of its own.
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
constexpr uint64_t kStream = 0x4c4f4f4b53ULL;  // never a seed's own stream selector by accident of use
}  // namespace

void LooksRandom::Seed(uint64_t seed) {
  g_rng.state = 0;
  g_rng.inc = (kStream << 1u) | 1u;
  g_rng.Next();
  g_rng.state += seed;
  g_rng.Next();
}

float LooksRandom::Value() { return static_cast<float>(g_rng.Next() >> 8) * (1.0f / 16777215.0f); }

float LooksRandom::Range(float min, float max) { return min + (max - min) * Value(); }

int LooksRandom::Range(int min, int max) {
  if (max <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
  uint32_t limit = UINT32_MAX - UINT32_MAX % span;
  uint32_t r;
  do r = g_rng.Next(); while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(min) + r % span);
}

}  // namespace hm
