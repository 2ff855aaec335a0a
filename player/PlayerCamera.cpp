#include "player/PlayerCamera.h"

#include "platform/Time.h"

namespace hm {

PlayerCamera* PlayerCamera::instance = nullptr;

void PlayerCamera::Start() {
  instance = this;
  thisT_ = &transform();
}

void PlayerCamera::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerCamera::Update() {
  if (!player) return;
  targetPos_ = player->position() + offset;
  if (!stop) thisT_->SetPosition(Mathf::Lerp(thisT_->position(), targetPos_, followSpeed * Time::deltaTime()));
}

void PlayerCamera::ResetPosition() {
  Transform& t = thisT_ ? *thisT_ : transform();
  if (player) t.SetPosition(player->position() + offset);
  stop = false;
}

}  // namespace hm
