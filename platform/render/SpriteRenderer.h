// Draws a sprite at its object's transform, tinted by `color`, in the order given by `sortingOrder`
// (lower first; equal orders in creation order), optionally clipped by sprite masks.
#pragma once

#include <cstdint>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Sprite.h"

namespace hm {

/// How a sprite reacts to the sprite masks that cover its sorting order.
enum class MaskInteraction : uint8_t {
  None,                ///< masks do not affect it
  VisibleInsideMask,   ///< drawn only where a mask covers
  VisibleOutsideMask,  ///< drawn only where no mask covers
};

class SpriteRenderer : public Behaviour<SpriteRenderer> {
 public:
  /// The mesh to draw; nothing is drawn while it is null. Sprites are owned elsewhere (an art table).
  const Sprite* sprite = nullptr;
  /// Multiplies the sprite's own vertex colours.
  Rgba color{1, 1, 1, 1};
  /// Lower orders are drawn first (further back).
  int sortingOrder = 0;
  MaskInteraction maskInteraction = MaskInteraction::None;
  /// Mirrors the sprite horizontally about the object's origin.
  bool flipX = false;

  void OnEnable() override { RenderRegistry::Add(RenderRegistry::Get().sprites, this); }
  void OnDisable() override { RenderRegistry::Remove(RenderRegistry::Get().sprites, this); }
  ~SpriteRenderer() override { RenderRegistry::Remove(RenderRegistry::Get().sprites, this); }

  uint64_t creationOrder() const { return stamp_.value(); }

 private:
  CreationStamp stamp_;
};

}  // namespace hm
