#include "platform/ui/UIRect.h"

#include <algorithm>
#include <vector>

#include "platform/GameObject.h"

namespace hm {
namespace {
// Rects by their object, sorted by address: every layout looks up each element, and the rects of an
// obstacle's copy join when they first wake (a spider's speech bubble when it first speaks), which the
// room made here lets happen without allocating.
using RectEntry = std::pair<const GameObject*, UIRect*>;
std::vector<RectEntry>& Rects() {
  static auto* v = [] {
    auto* r = new std::vector<RectEntry>;
    r->reserve(2048);
    return r;
  }();
  return *v;
}
std::vector<RectEntry>::iterator Find(const GameObject* o) {
  auto& v = Rects();
  return std::lower_bound(v.begin(), v.end(), o, [](const RectEntry& e, const GameObject* k) { return e.first < k; });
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
  auto it = Find(&object);
  return it != Rects().end() && it->first == &object ? it->second : nullptr;
}

void UIRect::Awake() {
  auto it = Find(&gameObject());
  if (it != Rects().end() && it->first == &gameObject()) it->second = this;
  else Rects().insert(it, {&gameObject(), this});
}

void UIRect::OnDestroy() {
  auto it = Find(&gameObject());
  if (it != Rects().end() && it->first == &gameObject() && it->second == this) Rects().erase(it);
}

UIRect& RequireRect(Component& c) {
  GameObject& o = c.gameObject();
  if (UIRect* r = UIRect::Of(o)) return *r;
  if (UIRect* r = o.GetComponent<UIRect>()) return *r;
  return o.AddComponent<UIRect>();
}

}  // namespace hm
