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
  if (player) targetPos_ = player->position();
}

void PlayerHead::Update() {
  if (!player || !head_holder) return;
  const bool pushed = Player::instance && Player::instance->pushed;
  if (pushed || Hidden()) {
    targetPos_ = player->position();
  } else {
    // Divided by the game speed: the lag looks the same at any pace.
    float t = followSpeed * Time::deltaTime() / GameManager::instance->gameSpeed;
    targetPos_ = Mathf::Lerp(targetPos_, player->position(), t);
  }
  head_holder->SetPosition(targetPos_);
}

}  // namespace hm
