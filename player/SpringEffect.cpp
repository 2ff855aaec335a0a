/*
 * Makes a child part lag behind its moving object, then return to rest. Init sets the anchor, and
 * Update turns the object's distance from it into the part's local offset. An axis that reaches
 * its limit latches into returning until the next Init.
 */
#include "player/SpringEffect.h"

#include <cmath>

#include "platform/Scene.h"
#include "platform/Time.h"
#include "player/Player.h"
#include "player/PlayerInput.h"

namespace hm {

void SpringEffect::Start() {
  thisT_ = &transform();
  Init();
}

void SpringEffect::RemapReferences(const CloneMap& map) { spring.Remap(map); }

void SpringEffect::Init() {
  resetY_ = resetX_ = false;
  if (!thisT_) thisT_ = &transform();
  initPos_ = thisT_->position();
  // Clears any old lag, which could otherwise latch the axis again at once.
  if (spring) spring->SetPosition(initPos_);
}

void SpringEffect::Update() {
  if (!spring) return;
  const Vec3 local = spring->localPosition();
  const Vec3 here = thisT_->position();
  // The part keeps its world height (and x) while the object moves, until the lag reaches its limit.
  if (std::fabs(local.y) < springOffsets.y) {
    if (!resetY_) springPos_.y = initPos_.y - here.y;
  } else {
    resetY_ = true;
  }
  // A limit of 0 latches at once, so this axis stays at rest.
  if (std::fabs(local.x) < springOffsets.x) {
    if (!resetX_) springPos_.x = initPos_.x - here.x;
  } else {
    resetX_ = true;
  }
  Player* player = Player::instance;
  if (input && PlayerInput::onRelease && player && !player->Grounded() && player->canControl) resetY_ = resetX_ = true;
  const float step = tension * Time::deltaTime();
  if (resetY_) springPos_.y = Mathf::MoveTowards(local.y, 0.0f, step);
  if (resetX_) springPos_.x = Mathf::MoveTowards(local.x, 0.0f, step);
  // With a limit of 0.3, a rise of 0.35 is held at -0.3, which the next frame finds at the limit
  // and latches.
  springPos_.y = Mathf::Clamp(springPos_.y, -springOffsets.y, 0.0f);  // only ever hangs below its rest
  spring->SetLocalPosition(locked ? Vec3{} : Vec3{springPos_.x, springPos_.y, springPos_.z});
}

}  // namespace hm
