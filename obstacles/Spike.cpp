#include "obstacles/Spike.h"

#include "core/Core.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/Collider.h"
#include "player/Player.h"

namespace hm {

void Spike::Awake() {
  playerTag_ = Tags::Id("Player");
  drawPos_ = spike->localPosition();
  hidePos_ = drawPos_ + hideOffset;
  // Drawn once: every hidden phase of this spike lasts as long, and every out phase.
  draw_delay = Random::Range(drawDelay.min, drawDelay.max);
  hide_delay = Random::Range(hideDelay.min, hideDelay.max);
}

void Spike::Start() {
  // Without a random start the blade stands out with no wait, so it sinks at once.
  if (!randomStart) return;
  if (Random::Value() > 0.5f) {
    hidden_ = false;
    spike->SetLocalPosition(drawPos_);
    delay_ = hide_delay;
  } else {
    hidden_ = true;
    spike->SetLocalPosition(hidePos_);
    delay_ = draw_delay;
    // A hidden blade never hits: its collider is off until it starts to rise, whatever the template says.
    spikeZone->SetEnabled(false);
  }
}

void Spike::Update() {
  time_ += Core::unscaledDeltaTime();
  if (time_ <= delay_) return;
  const float step = spikeSpeed * Core::unscaledDeltaTime();
  Transform& blade = *spike;
  // Arrival is noticed on the frame after the blade gets there; the next wait counts from that frame.
  if (hidden_) {
    if (!(blade.localPosition() == drawPos_)) {
      spikeZone->SetEnabled(true);
      blade.SetLocalPosition(Mathf::MoveTowards(blade.localPosition(), drawPos_, step));
    } else {
      hidden_ = false;
      time_ = 0;
      delay_ = hide_delay;
    }
  } else {
    if (!(blade.localPosition() == hidePos_)) {
      blade.SetLocalPosition(Mathf::MoveTowards(blade.localPosition(), hidePos_, step));  // live until fully in
    } else {
      spikeZone->SetEnabled(false);
      hidden_ = true;
      time_ = 0;
      delay_ = draw_delay;
    }
  }
}

void Spike::OnCollisionEnter(const Collision& collision) {
  if (!collision.gameObject || !collision.gameObject->CompareTag(playerTag_) || !Player::instance) return;
  collision.GetContacts(contact_, 1);
  const float side = Player::instance->Position().x - contact_[0].point.x;
  torqueDirection_ = side >= 0 ? 1.0f : -1.0f;
  Player::instance->Hit(&gameObject(), contact_[0].point, 2.5f, 0, Random::Range(0.65f, 3.5f) * torqueDirection_);
}

void Spike::RemapReferences(const CloneMap& map) {
  spikeZone.Remap(map);
  spike.Remap(map);
}

}  // namespace hm
