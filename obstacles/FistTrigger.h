// A trigger area that stops its fist: a punching fist whose area another glove enters stops short with a
// small recoil and holds half a second, so two fists punching across one tread meet instead of passing
// through each other.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Tags.h"

namespace hm {

class Fist;

class FistTrigger : public Behaviour<FistTrigger> {
 public:
  /// The fist this area stops.
  Ref<Fist> fist;

  void OnTriggerEnter(Collider& other) override;
  void RemapReferences(const CloneMap& map) override { fist.Remap(map); }

 private:
  TagId fistTag_ = Tags::Id("fist");
};

}  // namespace hm
