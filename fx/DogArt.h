// The dogs' look, in the game's flat vector style: a brown dog with an idle and a barking pose, a
// spotted pup whose legs are a part of their own (they stretch when it hops), the bark lines and the
// speech bubble. Sizes are world units; a dog is about 0.4 across, centred on its object, facing left,
// towards the box coming up the stairs.
#pragma once

#include "platform/Math.h"
#include "platform/render/Sprite.h"

namespace hm {

class DogArt {
 public:
  DogArt() = delete;

  /// The brown dog at rest.
  static const Sprite& DogIdle();
  /// The brown dog barking: head up, ears up, mouth open.
  static const Sprite& DogBark();
  /// The pup's head and body, drawn over its legs.
  static const Sprite& PupBody();
  /// The pup's legs, tall enough to reach up behind the body when they lag below it.
  static const Sprite& PupLegs();
  /// One bark line along +y, starting a little away from the origin: a fan is a few turned copies.
  static const Sprite& BarkLine();
  /// A speech bubble about 0.8 x 0.26 with its tail down and to the left.
  static const Sprite& Bubble();

  /// Size of the dog's collider: the body and legs, not the tail tip or the ear.
  static constexpr Vec2 kBodySize{0.38f, 0.26f};
  /// Where the mouth is, from the dog's centre: the bark fans out from here.
  static constexpr Vec2 kMouth{-0.19f, 0.02f};
  /// Size of the bubble in world units, for the text laid over it.
  static constexpr Vec2 kBubbleSize{0.8f, 0.26f};
  static constexpr Rgba kBubbleText{0.10f, 0.09f, 0.12f, 1};
};

}  // namespace hm
