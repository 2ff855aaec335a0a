// The cat's head: trails the box with a soft lag while it is out and sits exactly on the box while it
// is hidden. Owns the two head flags the player controller reads and writes.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class PlayerHead : public Behaviour<PlayerHead> {
 public:
  static PlayerHead* instance;

  /// The box.
  Ref<Transform> player;
  /// Carries the head sprites; this component moves it.
  Ref<Transform> head_holder;
  /// Rate of the trailing motion, per second of game time.
  float followSpeed = 3;
  /// The head is inside the box (animator bool "hide").
  bool hidden = false;
  /// The head is ducked after a knock (animator bool "hide_hit").
  bool hiddenHalf = false;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  bool Hidden() const { return hidden || hiddenHalf; }
  /// The head dips.
  void Land() {
    targetPos_.y -= 0.25f;
    drawnPos_.y -= 0.25f;
  }
  void Unhide() { hidden = hiddenHalf = false; }

 private:
  Vec3 targetPos_{};
  Vec3 drawnPos_{};  // where the head is drawn: the same follow, of the box as drawn
};

}  // namespace hm
