// The area below a spider's hole: the box staying in it sets the spider off, once per visit. Also shows
// the hole's mask for the box while this spider holds it, so the box vanishes into the hole with it.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Tags.h"

namespace hm {

class Spider;
class SpriteMask;
class Transform;

class SpiderTrigger : public Behaviour<SpiderTrigger> {
 public:
  /// The spider's body (the transform the box is held by).
  Ref<Transform> thisT;
  /// Hides the held box inside the hole.
  Ref<SpriteMask> playerMask;
  Ref<Spider> spider;
  /// Armed: the next stay of the box sets the spider off. Re-armed when the box leaves.
  bool canAttack = true;

  SpiderTrigger();

  void Update() override;
  void OnTriggerStay(Collider& other) override;
  void OnTriggerExit(Collider& other) override;
  void RemapReferences(const CloneMap& map) override;

 private:
  bool Holding() const;
  TagId playerTag_;
};

}  // namespace hm
