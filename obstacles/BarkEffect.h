// A dog's bark: a fan of short lines aimed at the box that grows for a moment, holds, then fades out and
// hides. It runs on real time, so a bark reads the same whatever the game speed.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class SpriteRenderer;

class BarkEffect : public Behaviour<BarkEffect> {
 public:
  /// Scaled and turned to face the box; a bark switches its object on.
  Ref<Transform> fxPivot;
  /// The bark lines; all share one colour.
  std::vector<Ref<SpriteRenderer>> lines;
  /// Real seconds after a bark before the lines start to fade.
  float fadeDelay = 0.25f;
  /// Fade rate: interpolation factor per real second.
  float fadeSpeed = 3;
  /// How much the pivot's scale grows during a bark.
  Vec3 extraScale{};
  /// Growth of the scale, units per real second.
  float scaleSpeed = 5;

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

  /// Shows a bark aimed along `up` (towards the box), from the start even if one is showing.
  void Bark(Vec3 up);
  /// Gives every line `color`, in order.
  void SetColor(Rgba color);

  // ---- Read access for tests ----
  bool barking() const { return bark_; }
  float alpha() const { return startColor_.a; }

 private:
  Rgba startColor_{1, 1, 1, 1};
  bool bark_ = false;
  float barkTime_ = 0;
  Vec3 initScale_{};
  Vec3 targetScale_{};
};

}  // namespace hm
