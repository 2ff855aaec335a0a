#include "platform/ui/UIRect.h"

#include "platform/GameObject.h"

namespace hm {
namespace {
std::unordered_map<const GameObject*, UIRect*>& Rects() {
  static auto* m = new std::unordered_map<const GameObject*, UIRect*>;
  return *m;
}
}  // namespace

Vec2 UIRect::anchoredPosition() const { return transform().localPosition().xy(); }

void UIRect::SetAnchoredPosition(Vec2 p) {
  Vec3 l = transform().localPosition();
  transform().SetLocalPosition({p.x, p.y, l.z});
}

bool UIRect::ContainsScreenPoint(Vec2 pixel) const {
  Vec2 local = toPixels_.Inverse().Apply(pixel);
  return local.x >= rectMin_.x && local.x <= rectMax_.x && local.y >= rectMin_.y && local.y <= rectMax_.y;
}

UIRect* UIRect::Of(const GameObject& object) {
  auto it = Rects().find(&object);
  return it == Rects().end() ? nullptr : it->second;
}

void UIRect::Awake() { Rects()[&gameObject()] = this; }

void UIRect::OnDestroy() {
  auto it = Rects().find(&gameObject());
  if (it != Rects().end() && it->second == this) Rects().erase(it);
}

UIRect& RequireRect(Component& c) {
  GameObject& o = c.gameObject();
  if (UIRect* r = UIRect::Of(o)) return *r;
  if (UIRect* r = o.GetComponent<UIRect>()) return *r;
  return o.AddComponent<UIRect>();
}

}  // namespace hm
