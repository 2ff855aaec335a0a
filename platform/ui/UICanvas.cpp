#include "platform/ui/UICanvas.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/ui/UIGraphic.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"

namespace hm {

void UICanvas::OnEnable() {
  auto& list = RenderRegistry::Get().canvases;
  RenderRegistry::Add(list, this);
  // Kept in drawing order, equal orders in enabling order. The list was sorted before this one joined
  // it at the end, so moving it into place is enough (and, unlike a stable sort, needs no buffer: a label
  // switched on during play allocates nothing).
  for (size_t i = list.size(); i > 1 && list[i - 2]->sortingOrder > list[i - 1]->sortingOrder; --i)
    std::swap(list[i - 2], list[i - 1]);
}

void UICanvas::Layout(int width, int height) {
  float w = static_cast<float>(width > 0 ? width : 1), h = static_cast<float>(height > 0 ? height : 1);
  order_.clear();
  if (worldSpace) {
    // Reference units to world (the canvas's transform) to pixels (the main camera), both as drawn, so
    // a canvas on a moving body stays on it and a touch meets what is seen.
    const Camera* cam = Camera::main();
    Vec2 center = cam ? cam->transform().drawnPosition().xy() : Vec2{};
    float ppu = cam ? h / (2.0f * cam->HalfHeight(width, height)) : 1.0f;
    const Transform& t = transform();
    Vec2 o = t.DrawnTransformPoint({0, 0, 0}).xy();
    Vec2 ex = t.DrawnTransformPoint({1, 0, 0}).xy() - o, ey = t.DrawnTransformPoint({0, 1, 0}).xy() - o;
    Affine2 view = Affine2::Translate({w * 0.5f, h * 0.5f}) * Affine2::Scale({ppu, ppu}) * Affine2::Translate(-center);
    size_ = referenceResolution;
    scale_ = ppu * worldScale;
    Affine2 root = view * Affine2{ex.x, ex.y, ey.x, ey.y, o.x, o.y} * Affine2::Scale({worldScale, worldScale}) *
                   Affine2::Translate(size_ * -0.5f);
    Walk(transform(), root, {0, 0}, size_, 1, true, true);
    return;
  }
  float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
  scale_ = std::exp2(lw + (lh - lw) * Mathf::Clamp01(matchWidthOrHeight));
  // The largest scale at which one of the sizes fits, if the blend is larger.
  float fit = 0;
  for (const Vec2& m : minSizes)
    if (m.x > 0 && m.y > 0) fit = std::max(fit, std::min(w / m.x, h / m.y));
  if (fit > 0) scale_ = std::min(scale_, fit);
  size_ = {w / scale_, h / scale_};
  Walk(transform(), Affine2::Scale({scale_, scale_}), {0, 0}, size_, 1, true, true);
}

void UICanvas::Walk(const Transform& parent, const Affine2& parentM, Vec2 pMin, Vec2 pMax, float alpha,
                    bool interactable, bool blocks) {
  for (Transform* child : parent.children()) {
    GameObject& o = child->gameObject();
    if (!o.activeSelf()) continue;
    UIRect* r = UIRect::Of(o);
    if (!r || !r->enabled()) {  // a plain object in the tree: its children lay out in the same rect
      Walk(*child, parentM, pMin, pMax, alpha, interactable, blocks);
      continue;
    }
    Vec2 aMin = pMin + Vec2{(pMax.x - pMin.x) * r->anchorMin.x, (pMax.y - pMin.y) * r->anchorMin.y};
    Vec2 aMax = pMin + Vec2{(pMax.x - pMin.x) * r->anchorMax.x, (pMax.y - pMin.y) * r->anchorMax.y};
    Vec2 size = aMax - aMin + r->sizeDelta;
    Vec2 anchorRef = aMin + Vec2{(aMax.x - aMin.x) * r->pivot.x, (aMax.y - aMin.y) * r->pivot.y};
    Vec2 pivotPos = anchorRef + r->anchoredPosition();
    Vec3 s = child->localScale();
    r->parentToPixels_ = parentM;
    r->toPixels_ = parentM * Affine2::TRS(pivotPos, child->localRotation(), {s.x, s.y});
    r->rectMin_ = {-size.x * r->pivot.x, -size.y * r->pivot.y};
    r->rectMax_ = r->rectMin_ + size;
    float a = alpha;
    bool inter = interactable, block = blocks;
    if (UIGroup* g = r->group(); g && g->enabled()) {
      a *= Mathf::Clamp01(g->alpha);
      inter = inter && g->interactable;
      block = block && g->blocksRaycasts;
    }
    r->alpha_ = a;
    r->interactable_ = inter;
    r->blocksRaycasts_ = block;
    order_.push_back(r);
    Walk(*child, r->toPixels_, r->rectMin_, r->rectMax_, a, inter, block);
  }
}

void UICanvas::Draw(DrawWriter& w, int width, int height) {
  Layout(width, height);
  for (const UIRect* r : order_) {
    const UIGraphic* g = r->graphic();
    if (g && g->enabled() && r->alpha() > 0) g->Draw(w, *r, r->alpha());
  }
}

UIRect* UICanvas::Raycast(Vec2 pixel) const {
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    UIRect* r = *it;
    const UIGraphic* g = r->graphic();
    if (g && g->enabled() && g->raycastTarget && r->blocksRaycasts() && r->ContainsScreenPoint(pixel)) return r;
  }
  return nullptr;
}

}  // namespace hm
