// The fist's look: a boxing glove, the coiled spring behind it, the arm's colour and the base plate set
// into the riser. Drawn in the fist root's local space, punching towards -x: the glove's origin is its
// knuckles (it lies behind them, towards +x, so a hidden glove sits inside its plate); the spring is one
// unit long, from -1 to its origin, so its x scale is its length.
#pragma once

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class FistArt {
 public:
  FistArt() = delete;

  /// A red glove with a white cuff, knuckles at the origin, 0.17 long and 0.15 high.
  static const Sprite& Glove();
  /// A steel coil from x -1 to 0, 0.1 high.
  static const Sprite& Spring();
  /// The plate in the riser the glove hides behind, from x -0.02 to 0.2, 0.2 high.
  static const Sprite& Base();

  /// The rod inside the coil: a shade under the coil's steel, light enough to read against the sky.
  static constexpr Rgba kArm{0.52f, 0.56f, 0.63f, 1};
  static constexpr float kArmWidth = 0.035f;
};

}  // namespace hm
