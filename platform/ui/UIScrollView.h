// A horizontal (or vertical) scroll view: while the pointer drags over it, its `content` rect follows
// the pointer along the scrolling axis. It reports whether a drag is in progress; other handlers on the
// same object (a drag detector) receive the same begin and end events. No inertia and no elastic bounds:
// what happens when the drag ends is the owner's (the shop snaps its carousel itself).
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/ui/PointerHandler.h"
#include "platform/ui/UIRect.h"

namespace hm {

class UIScrollView : public Behaviour<UIScrollView>, public PointerHandler {
 public:
  /// The rect that moves.
  Ref<UIRect> content;
  bool horizontal = true;
  bool vertical = false;

  bool dragging() const { return dragging_; }

  bool WantsPress() const override { return false; }
  bool WantsDrag() const override { return true; }
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;
  void RemapReferences(const CloneMap& map) override;

 private:
  bool dragging_ = false;
  Vec2 startContent_{};
  Vec2 startPointer_{};
};

}  // namespace hm
