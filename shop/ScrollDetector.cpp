#include "shop/ScrollDetector.h"

namespace hm {

void ScrollDetector::OnBeginDrag(const PointerEventData&) { scrolling = true; }
void ScrollDetector::OnEndDrag(const PointerEventData&) { scrolling = false; }
// A drag cut short by the menu going away never reports its end; the strip must not stay held.
void ScrollDetector::OnDisable() { scrolling = false; }

}  // namespace hm
