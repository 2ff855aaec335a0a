// A UI group: its opacity multiplies into every graphic below it; interactable off stops its elements
// from receiving pointer events (they still catch the pointer); blocks-raycasts off lets the pointer pass
// through its graphics to whatever lies below.
#pragma once

#include "platform/Component.h"

namespace hm {

class UIGroup : public Behaviour<UIGroup> {
 public:
  /// Opacity, 0..1.
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace hm
