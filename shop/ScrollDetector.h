// On the carousel's drag area beside the scroll view: tells the shop whether a finger is dragging it, so
// the shop leaves the strip to the finger until it lets go and only then glides to the nearest box.
#pragma once

#include "platform/Component.h"
#include "platform/ui/PointerHandler.h"

namespace hm {

class ScrollDetector : public Behaviour<ScrollDetector>, public PointerHandler {
 public:
  /// A drag of the carousel is in progress.
  bool scrolling = false;

  bool WantsPress() const override { return false; }
  bool WantsDrag() const override { return true; }
  void OnBeginDrag(const PointerEventData&) override;
  void OnEndDrag(const PointerEventData&) override;
  void OnDisable() override;
};

}  // namespace hm
