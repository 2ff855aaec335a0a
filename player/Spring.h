// A second springy object that follows the box from below: it waits at the height where it was anchored
// until the box has risen far enough, then follows it up at its own speed.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class Spring : public Behaviour<Spring> {
 public:
  static Spring* instance;

  /// The box.
  Ref<Transform> player;
  /// The spring's resting place relative to the box.
  Vec3 springPos{};
  /// Distance that sets off the follow and bounds the spring's height.
  float springOffset = -0.27f;
  /// Vertical follow speed, units per second.
  float springSpeed = 5;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Re-anchors the spring on the box.
  void ResetSpring();
  void EnableSpring() { ResetSpring(); }

 private:
  Transform* thisT_ = nullptr;
  Vec3 curPos_{}, defaultPos_{};
  float curOffset_ = 0;
  bool toogleSpring_ = false;
  Vec2 playerStart_{};
};

}  // namespace hm
