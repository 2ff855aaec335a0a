#include "player/Spring.h"

#include "platform/Time.h"
#include "player/Player.h"
#include "player/PlayerHead.h"
#include "player/PlayerInput.h"

namespace hm {

Spring* Spring::instance = nullptr;

void Spring::Awake() { instance = this; }

void Spring::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Spring::Start() {
  thisT_ = &transform();
  if (player) {
    curPos_.y = player->position().y + springPos.y;
    // A caught box carries the spring as its child: room for it now rather than in the middle of a run.
    player->ReserveChildren(static_cast<size_t>(player->childCount()) + 1);
  }
}

void Spring::Update() {
  if (!player) return;
  Player* p = Player::instance;
  const Vec3 box = player->position();
  defaultPos_ = box + springPos;
  if (p && p->Catched()) {
    thisT_->SetParent(player.get(), false);
    thisT_->SetLocalPosition({});
    thisT_->SetLocalRotation(0);
    return;
  }
  if ((p && !p->canControl) || (PlayerHead::instance && PlayerHead::instance->Hidden())) {
    thisT_->SetPosition(box);
    thisT_->SetRotation(player->rotation());
    return;
  }
  curOffset_ = box.y - thisT_->position().y;
  if (curOffset_ > springOffset || (PlayerInput::onRelease && p && !p->Grounded())) toogleSpring_ = true;
  curPos_.x = defaultPos_.x;
  if (toogleSpring_)
    curPos_.y = Mathf::MoveTowards(curPos_.y, defaultPos_.y, springSpeed * Time::deltaTime());
  else
    curPos_.y = playerStart_.y + springPos.y;
  // Lower bound first, then upper: with a negative offset the bounds cross and the lower one wins.
  const float lower = box.y - springOffset, upper = box.y;
  if (curPos_.y < lower)
    curPos_.y = lower;
  else if (curPos_.y > upper)
    curPos_.y = upper;
  thisT_->SetPosition({curPos_.x, curPos_.y, thisT_->position().z});
}

void Spring::ResetSpring() {
  toogleSpring_ = false;
  Transform& t = thisT_ ? *thisT_ : transform();
  t.SetParent(nullptr, true);
  if (player) {
    t.SetPosition(player->position());
    playerStart_ = player->position().xy();
  }
}

}  // namespace hm
