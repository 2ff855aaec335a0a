// The spider's look: two breeds (a small dark one and a big rusty one), each hanging idle and holding
// the box; the hole it lives in and the mask of its opening; the video mark; the speech bubble.
// Sizes in world units, centred on the object's origin.
#pragma once

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class SpiderArt {
 public:
  SpiderArt() = delete;

  static constexpr int kBreeds = 2;
  /// Hanging from its thread, legs folded.
  static const Sprite& Idle(int breed);
  /// Holding the box: legs spread round it, head peeking over its top, fangs out.
  static const Sprite& Attack(int breed);
  /// The crack in the sky it lives in: a stone rim round a dark opening.
  static const Sprite& Hole();
  /// The opening only: the mask that hides whatever goes inside.
  static const Sprite& HoleMask();
  /// The video mark beside a video spider's hole.
  static const Sprite& VideoMark();
  /// A speech bubble with its tail at the lower left (stretched over a UI rect).
  static const Sprite& Bubble();

  // The opening's size, for placing the crack's lower edge and the masks.
  static constexpr Vec2 kOpeningRadii{0.58f, 0.52f};
  static constexpr Rgba kBubbleInk = {0.10f, 0.09f, 0.12f, 1};
  static constexpr Rgba kThread{0.85f, 0.88f, 0.95f, 0.8f};
};

}  // namespace hm
