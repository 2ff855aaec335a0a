// The camera rig: follows the box at a fixed displacement; can be frozen so the box falls out of view.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class PlayerCamera : public Behaviour<PlayerCamera> {
 public:
  static PlayerCamera* instance;

  /// The box.
  Ref<Transform> player;
  /// Camera position relative to the box.
  Vec3 offset{};
  /// Rate of following, per second of scaled time.
  float followSpeed = 10;
  /// While set, the camera does not move.
  bool stop = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Puts the camera on the box at once and unfreezes it.
  void ResetPosition();

 private:
  Transform* thisT_ = nullptr;
  Vec3 targetPos_{};
  Vec3 drawnPos_{};  // where the view is drawn: the same follow, of the box as drawn
};

}  // namespace hm
