// A sprite mask: its sprite's shape marks an area of the screen. Sprites whose mask interaction is
// "inside" show only there, "outside" ones only elsewhere. With a custom range the mask affects only
// sprites whose sorting order is above `backSortingOrder` and at most `frontSortingOrder`, so several
// masks (one per spider hole) can each clip their own sprites.
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Sprite.h"

namespace hm {

class SpriteMask : public Behaviour<SpriteMask> {
 public:
  const Sprite* sprite = nullptr;
  /// When false the mask affects every masked sprite, whatever its order.
  bool customRange = false;
  int frontSortingOrder = 0;
  int backSortingOrder = 0;

  /// Whether this mask applies to a sprite of sorting order `order`.
  bool Affects(int order) const {
    return !customRange || (order > backSortingOrder && order <= frontSortingOrder);
  }

  void OnEnable() override { RenderRegistry::Add(RenderRegistry::Get().masks, this); }
  void OnDisable() override { RenderRegistry::Remove(RenderRegistry::Get().masks, this); }
  ~SpriteMask() override { RenderRegistry::Remove(RenderRegistry::Get().masks, this); }
};

}  // namespace hm
