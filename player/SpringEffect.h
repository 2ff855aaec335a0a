// A stretch effect: one child part stays behind at the take-off height when its object rises, up to a
// limit, then springs back. The box uses it, and so do dogs.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class SpringEffect : public Behaviour<SpringEffect> {
 public:
  /// The child part that lags behind.
  Ref<Transform> spring;
  /// Largest lag: horizontally (x) and downwards (y).
  Vec2 springOffsets{};
  /// Speed, units per second, at which the part returns to rest.
  float tension = 5;
  /// While set, the part is held at rest.
  bool locked = false;
  /// When set, releasing the button in the air makes the part return at once.
  bool input = false;

  void Start() override;
  void Update() override;
  /// A copied object (a dog made from its template) stretches its own part, not the template's.
  void RemapReferences(const CloneMap& map) override;

  /// Restarts the effect from here.
  void Init();

 private:
  Transform* thisT_ = nullptr;
  Vec3 initPos_{};
  Vec3 springPos_{};
  bool resetY_ = false, resetX_ = false;
};

}  // namespace hm
