#include "player/PlayerHead.h"

#include "flow/GameManager.h"
#include "platform/Time.h"
#include "player/Player.h"

namespace hm {

PlayerHead* PlayerHead::instance = nullptr;

void PlayerHead::Awake() { instance = this; }

void PlayerHead::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerHead::Start() {
  if (player) drawnPos_ = targetPos_ = player->position();
}

void PlayerHead::Update() {
  if (!player || !head_holder) return;
  const bool pushed = Player::instance && Player::instance->pushed;
  if (pushed || Hidden()) {
    targetPos_ = player->position();
    drawnPos_ = player->drawnPosition();
  } else {
    // Divided by the game speed: the lag looks the same at any pace.
    float t = followSpeed * Time::deltaTime() / GameManager::instance->gameSpeed;
    targetPos_ = Mathf::Lerp(targetPos_, player->position(), t);
    drawnPos_ = Mathf::Lerp(drawnPos_, player->drawnPosition(), t);
  }
  head_holder->SetPosition(targetPos_);
  // Drawn by the same follow of the box as drawn, so the head stays on the box between physics steps.
  head_holder->SetDrawnPose(drawnPos_, head_holder->rotation());
}

}  // namespace hm
