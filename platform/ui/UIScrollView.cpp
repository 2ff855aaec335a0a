#include "platform/ui/UIScrollView.h"

namespace hm {

void UIScrollView::OnBeginDrag(const PointerEventData& e) {
  dragging_ = true;
  startPointer_ = e.position;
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

}  // namespace hm
