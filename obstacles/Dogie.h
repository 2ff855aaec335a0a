// The springy dog: hops and barks like Dog (see DogBase), but instead of a barking pose it stretches its
// visual on every landing (SpringEffect). Landing on the box may make it dominant: it then bounces on the
// spot with small hops and says something in a speech bubble at every landing.
#pragma once

#include "obstacles/DogBase.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class SpringEffect;

class Dogie : public Behaviour<Dogie, DogBase> {
 public:
  // ---- Tuning ----
  /// The springy visual, restarted at every landing.
  Ref<SpringEffect> spring;
  /// Dominant: small hops on the spot and the speech bubble at every landing.
  bool dominate = false;
  /// Chance in percent of turning dominant when landing on the box.
  float dialogueChance = 25;
  /// The speech bubble; switched on here, never off (it hides itself).
  Ref<GameObject> dialogue;

  // ---- Handlers ----
  void RemapReferences(const CloneMap& map) override;

 protected:
  float HopPower() const override;
  void OnPushedBox() override;
  void OnLanding(const Collision& collision) override;
};

}  // namespace hm
