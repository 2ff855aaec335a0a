#include "player/PlayerCamera.h"

#include "platform/Time.h"

namespace hm {

PlayerCamera* PlayerCamera::instance = nullptr;

void PlayerCamera::Start() {
  instance = this;
  thisT_ = &transform();
  drawnPos_ = thisT_->position();
}

void PlayerCamera::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerCamera::Update() {
  if (!player) return;
  targetPos_ = player->position() + offset;
  if (!stop) {
    const float t = followSpeed * Time::deltaTime();
    thisT_->SetPosition(Mathf::Lerp(thisT_->position(), targetPos_, t));
    // The view follows the box as it is drawn, in the same way: the box glides through it between
    // physics steps instead of jumping at each one.
    drawnPos_ = Mathf::Lerp(drawnPos_, player->drawnPosition() + offset, t);
  }
  thisT_->SetDrawnPose(drawnPos_, thisT_->rotation());
}

void PlayerCamera::ResetPosition() {
  Transform& t = thisT_ ? *thisT_ : transform();
  if (player) t.SetPosition(player->position() + offset);
  drawnPos_ = t.position();  // a reset is a cut, not a pan
  stop = false;
}

}  // namespace hm
