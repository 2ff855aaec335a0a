// Blinks a UI group's opacity (a hint that wants to be seen); it holds still while the menu's bonus
// window is up.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class UIGroup;

class AlphaBlink : public Behaviour<AlphaBlink> {
 public:
  Ref<UIGroup> canvasGroup;
  float blinkSpeed = 5;

  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  float time_ = 0;
};

}  // namespace hm
