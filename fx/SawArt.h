// The saw's look: a steel blade with teeth and a dark hub, and the slot it runs in along the stairs.
// Sizes in world units, centred on the saw's object.
#pragma once

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class SawArt {
 public:
  SawArt() = delete;

  /// Tip radius of the teeth; the disc inside them is `kBodyRadius`.
  static constexpr float kToothRadius = 0.22f;
  static constexpr float kBodyRadius = 0.18f;
  /// The track: a dark slot drawn over the staircase line between the waypoints.
  static constexpr Rgba kTrack{0.10f, 0.09f, 0.12f, 0.85f};
  static constexpr float kTrackWidth = 0.035f;

  /// The blade, teeth leaning clockwise (the way it turns when moving right), with marks that show the spin.
  static const Sprite& Blade();
};

}  // namespace hm
