#include "platform/ui/UIScrollView.h"

#include "platform/Scene.h"

namespace hm {

void UIScrollView::OnBeginDrag(const PointerEventData& e) {
  dragging_ = true;
  // From where the finger went down, so the strip stays under it (the threshold's travel is not lost).
  startPointer_ = e.pressPosition;
  if (content) startContent_ = content->anchoredPosition();
}

void UIScrollView::OnDrag(const PointerEventData& e) {
  if (!content) return;
  // The pointer's travel in the content's parent space: pixels back through the parent's map.
  Affine2 inv = content->parentToPixels().Inverse();
  Vec2 d = inv.Apply(e.position) - inv.Apply(startPointer_);
  Vec2 p = startContent_;
  if (horizontal) p.x += d.x;
  if (vertical) p.y += d.y;
  content->SetAnchoredPosition(p);
}

void UIScrollView::OnEndDrag(const PointerEventData&) { dragging_ = false; }

void UIScrollView::RemapReferences(const CloneMap& map) { content.Remap(map); }

}  // namespace hm
