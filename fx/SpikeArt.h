// The spike's look: a row of steel teeth on a plate, and the slot in the step it rises out of. The row is
// drawn behind the staircase line and only inside the slot, so while it rises it comes out of the step.
// Sizes in world units; the step's tread line runs through the object's origin.
#pragma once

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class SpikeArt {
 public:
  SpikeArt() = delete;

  /// The row's width and the height of its tips above its base line.
  static constexpr float kWidth = 0.3f;
  static constexpr float kHeight = 0.22f;
  /// Sorting order of the row (behind the staircase line, 0) and the one range its slot masks.
  static constexpr int kRowOrder = -1;

  /// Three teeth on a plate; the plate reaches below the base line, so a half-risen row has a root.
  static const Sprite& Row();
  /// The slot: where the row may be seen, from the tread line up.
  static const Sprite& Slot();
};

}  // namespace hm
