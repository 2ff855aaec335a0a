// Switches its object off a while after it was switched on: a speech bubble says its phrase and goes.
// The objects in `alsoHide` go with it (the bubble's phrases), so the next time it appears it shows only
// the phrase chosen then.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class HideAfter : public Behaviour<HideAfter> {
 public:
  /// Seconds of game time the object stays on.
  float seconds = 1.5f;
  /// Switched off together with the object.
  std::vector<Ref<GameObject>> alsoHide;

  void OnEnable() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  float shownAt_ = 0;
};

}  // namespace hm
