/*
 * Leans the object from the player's rise and remembers the angle, so settling continues from the
 * last lean.
 */
#include "fx/FaceVelocity.h"

#include <cmath>

#include "platform/Math.h"
#include "platform/Scene.h"
#include "platform/Transform.h"
#include "player/Player.h"

namespace hm {

void FaceVelocity::Update() {
  const Player* p = Player::instance;
  if (p && p->canControl && p->Velocity().y > 0) {
    angleZ_ = p->Velocity().y * tiltAmount;
    transform().SetRotation(-angleZ_);
    return;
  }
  if (settleSpeed <= 0 || angleZ_ == 0) return;
  angleZ_ = Mathf::Lerp(angleZ_, 0.0f, settleSpeed * scene().clock().deltaTime);
  // Lerp only creeps towards zero, so this snap lets the early return take over.
  if (std::fabs(angleZ_) < 0.01f) angleZ_ = 0;
  transform().SetRotation(-angleZ_);
}

}  // namespace hm
