// PCG32 (O'Neill): small state, good statistics, identical results on every platform. The play stream
// (Random) and the looks' stream (LooksRandom) are each one of these.
#pragma once

#include <cstdint>

namespace hm {

struct Pcg32 {
  uint64_t state = 0x853c49e6748fea9bULL;
  uint64_t inc = 0xda3e39cb94b95bdbULL;

  /// PCG32's own seeding: a start state and a stream selector.
  void Seed(uint64_t start, uint64_t stream) {
    state = 0;
    inc = (stream << 1u) | 1u;
    Next();
    state += start;
    Next();
  }
  uint32_t Next() {
    uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  /// 24 bits over 2^24 - 1 steps, so both 0 and 1 can come up.
  float Value() { return static_cast<float>(Next() >> 8) * (1.0f / 16777215.0f); }
  float Range(float min, float max) { return min + (max - min) * Value(); }
  /// [min, max), by rejection so every value is equally likely; min when max <= min.
  int Range(int min, int max) {
    if (max <= min) return min;
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min);
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    uint32_t r;
    do r = Next(); while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + r % span);
  }
};

}  // namespace hm
