// A speech bubble's text: each time the bubble's object becomes active, one phrase chosen at random is
// switched on. Phrases start inactive; this never switches one off (HideAfter does, with the bubble).
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class MobDialogue : public Behaviour<MobDialogue> {
 public:
  /// One object per phrase of the bubble.
  std::vector<Ref<GameObject>> phrases;

  void OnEnable() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace hm
