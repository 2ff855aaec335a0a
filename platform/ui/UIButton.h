// A button: a click on its object (down and up over it, no drag) calls every action in `onClick`, in
// order. Put it beside a graphic so the pointer can hit it; a non-interactable group above it swallows
// its clicks.
#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/ui/PointerHandler.h"

namespace hm {

class UIButton : public Behaviour<UIButton>, public PointerHandler {
 public:
  /// What a click does (set up by the scene).
  std::vector<std::function<void()>> onClick;

  /// Runs the click's actions, as a pointer click does.
  void Click();
  void OnPointerClick(const PointerEventData&) override { Click(); }
};

}  // namespace hm
