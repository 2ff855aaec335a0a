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

  /// The row's width and the height of its tips above its base line. The generator sets spikes as close
  /// as 0.05 to a riser and 0.1 to a tread's end, so a row wider than 0.2 would hang off its step.
  static constexpr float kWidth = 0.2f;
  static constexpr float kHeight = 0.24f;
  /// Sorting order of the row (behind the staircase line, 0) and the one range its slot masks.
  static constexpr int kRowOrder = -1;

  /// Three teeth on a plate; the plate reaches below the base line, so a half-risen row has a root.
  static const Sprite& Row();
  /// The slot: where the row may be seen, from the tread line up (a mask).
  static const Sprite& Slot();
  /// The slot as drawn on the tread: a dark groove, so a hidden spike's place can be seen.
  static const Sprite& Groove();
};

}  // namespace hm
