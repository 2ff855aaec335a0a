// The water tap's look: a tap on a pipe that comes down from above the view, its video variant, the
// drops it swells, their splash and the water that rises over the screen. Sizes are world units with the
// spout's mouth at the tap's origin; the overlay is drawn for a unit square that the image stretches.
#pragma once

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class TapArt {
 public:
  TapArt() = delete;

  /// The tap: valve, wheel and spout, on a pipe reaching up out of the view.
  static const Sprite& Tap();
  /// The video tap: the same tap in gold, with a play mark on the valve.
  static const Sprite& VideoTap();
  /// One drop, full size: a round body of radius kDropRadius on the origin, pointed at the top.
  static const Sprite& Drop();
  /// The water over the screen, in its own colours: a unit square (0..1) with a rippled top edge.
  static const Sprite& WaterOverlay();

  /// Radius of a drop's round part (its trigger matches it).
  static constexpr float kDropRadius = 0.08f;
  static constexpr Rgba kWater{0.45f, 0.76f, 1.0f, 1};
  static constexpr Rgba kSplash{0.70f, 0.88f, 1.0f, 1};
  /// The overlay's tint: see-through, so the run stays readable under it.
  static constexpr Rgba kOverlay{0.22f, 0.52f, 0.92f, 0.42f};
};

}  // namespace hm
