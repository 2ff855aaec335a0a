// The game's one random source: seeded, platform-independent (PCG32), so a seed and an input script
// reproduce a run exactly. Nothing in game code uses another source of randomness, but for what only
// changes how things look (LooksRandom).
#pragma once

#include <cstdint>

namespace hm {

class Random {
 public:
  /// Restarts the sequence. The scene seeds it when it is created.
  static void Seed(uint64_t seed);
  /// PCG32's own seeding: a start state and a stream selector.
  static void SeedStream(uint64_t state, uint64_t stream);
  /// A float in [min, max], both ends included; min > max is allowed and gives a value in [max, min].
  static float Range(float min, float max);
  /// An int in [min, max): the upper end excluded. Returns min when max <= min.
  static int Range(int min, int max);
  /// A float in [0, 1], both ends included.
  static float Value();
  /// The next raw 32-bit value.
  static uint32_t Next();
};

}  // namespace hm
