#include "platform/ui/UIGraphic.h"

#include "platform/ui/UIGroup.h"
#include "platform/ui/UIOutline.h"
#include "platform/ui/UIRect.h"

namespace hm {

// Each sibling links itself into the object's rect when it wakes, so the canvas finds it without a search.
void UIGraphic::Awake() { RequireRect(*this).links_.graphic = this; }
void UIGraphic::OnDestroy() {
  if (UIRect* r = UIRect::Of(gameObject()); r && r->links_.graphic == this) r->links_.graphic = nullptr;
}

void UIGroup::Awake() { RequireRect(*this).links_.group = this; }
void UIGroup::OnDestroy() {
  if (UIRect* r = UIRect::Of(gameObject()); r && r->links_.group == this) r->links_.group = nullptr;
}

void UIOutline::Awake() { RequireRect(*this).links_.outline = this; }
void UIOutline::OnDestroy() {
  if (UIRect* r = UIRect::Of(gameObject()); r && r->links_.outline == this) r->links_.outline = nullptr;
}

}  // namespace hm
