/*
 * Turns upward speed into a negative rotation: speed 4 with tiltAmount 2 gives -8.
 */
#include "fx/FaceVelocity.h"

#include "platform/Transform.h"
#include "player/Player.h"

namespace hm {

void FaceVelocity::Update() {
  const Player* p = Player::instance;
  if (!p || !p->canControl || p->Velocity().y <= 0) return;
  angleZ_ = p->Velocity().y * tiltAmount;
  transform().SetRotation(-angleZ_);
}

}  // namespace hm
