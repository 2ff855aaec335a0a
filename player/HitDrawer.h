// Leaves a hit mark: a copy of one of its templates, at a point, turned by a random whole angle.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class HitDrawer : public Behaviour<HitDrawer> {
 public:
  static HitDrawer* instance;

  /// Hit-mark templates; one is chosen at random per mark. Must not be empty.
  std::vector<Ref<Transform>> hits;

  void Start() override;
  void OnDestroy() override;

  /// Spawns a mark at `position`, rotated by a random whole number of degrees in [0, 360).
  GameObject& DrawHit(Vec3 position);
};

}  // namespace hm
