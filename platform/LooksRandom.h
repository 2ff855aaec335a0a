// A second seeded random source, for what only changes how things look: colours that change on the
// music's beats, blinks on a timer, the shine of the shop's boxes as they load. Those draws come at moments
// a run does not decide (where the music is, how many boxes the data folder holds), so they must not
// move the stream the run is played from: a recorded run then plays the same wherever it is played.
#pragma once

#include <cstdint>

namespace hm {

class LooksRandom {
 public:
  /// The scene seeds it when it is created, beside the play stream.
  static void Seed(uint64_t seed);
  /// A float in [min, max], both ends included.
  static float Range(float min, float max);
  /// An int in [min, max): the upper end excluded. Returns min when max <= min.
  static int Range(int min, int max);
  /// A float in [0, 1], both ends included.
  static float Value();
};

}  // namespace hm
