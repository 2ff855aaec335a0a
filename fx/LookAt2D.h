// Turns a transform so that its up direction points at a target, once the target is more than 0.1 away.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class LookAt2D : public Behaviour<LookAt2D> {
 public:
  Ref<Transform> thisT;
  Ref<Transform> target;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace hm
