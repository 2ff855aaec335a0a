// A spider's thread, drawn from the anchor to the spider; it vanishes while the spider is at or above
// its anchor.
#pragma once

#include <array>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class PolylineRenderer;
class Transform;

class SpiderWeb : public Behaviour<SpiderWeb> {
 public:
  /// Two points.
  Ref<PolylineRenderer> web;
  /// The anchor.
  Ref<Transform> thisT;
  /// The spider's body.
  Ref<Transform> spiderT;
  Vec3 topOffset{};
  Vec3 botOffset{};

  void Awake() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  std::array<Vec3, 2> webPos_{};
  Vec3 targetPos_{};
};

}  // namespace hm
