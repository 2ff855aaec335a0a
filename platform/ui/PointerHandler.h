// What a UI component implements to receive pointer events (buttons, scroll views, drag detectors).
// The event system sends a press to the handlers of the first object, from the topmost graphic under the
// pointer up through its parents, that has a handler wanting presses; a drag likewise to the first wanting
// drags. Every handler on that object receives the event, in component order.
#pragma once

#include "platform/Math.h"

namespace hm {

struct PointerEventData {
  Vec2 position;       ///< pixels, origin bottom-left
  Vec2 pressPosition;  ///< where the pointer went down
  Vec2 delta;          ///< movement since the last event, pixels
};

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual bool WantsPress() const { return true; }
  virtual bool WantsDrag() const { return false; }
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  /// Down and up on the same element, with no drag in between.
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnBeginDrag(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}
};

}  // namespace hm
