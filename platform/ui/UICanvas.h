// The root of a UI tree: lays out the UIRects below it in a reference resolution scaled to the screen,
// draws their graphics over the world in hierarchy order, and finds the topmost graphic under a point.
// The scale follows width and height by `matchWidthOrHeight` (0 = width only, 1 = height only; between,
// a geometric blend), so a portrait layout keeps its proportions on any window.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/DrawList.h"
#include "platform/render/RenderRegistry.h"

namespace hm {

class UIRect;
class Transform;

class UICanvas : public Behaviour<UICanvas> {
 public:
  /// The layout's size in reference units (portrait).
  Vec2 referenceResolution{720, 1280};
  float matchWidthOrHeight = 0.5f;
  /// Canvases with higher orders are drawn later and hit first.
  int sortingOrder = 0;

  /// Screen pixels per reference unit, as of the last layout.
  float scaleFactor() const { return scale_; }
  /// The canvas size in reference units, as of the last layout.
  Vec2 size() const { return size_; }

  /// Lays out every active rect below the canvas for a screen of `width` x `height` pixels.
  void Layout(int width, int height);
  /// Lays out, then draws into `w`.
  void Draw(DrawWriter& w, int width, int height);
  /// The topmost rect with a raycast-target graphic under `pixel` whose groups block raycasts, or null.
  /// Uses the last layout.
  UIRect* Raycast(Vec2 pixel) const;
  /// Rects in drawing order, as of the last layout.
  const std::vector<UIRect*>& order() const { return order_; }

  void OnEnable() override;
  void OnDisable() override { RenderRegistry::Remove(RenderRegistry::Get().canvases, this); }
  ~UICanvas() override { RenderRegistry::Remove(RenderRegistry::Get().canvases, this); }

 private:
  void Walk(const Transform& parent, const Affine2& parentM, Vec2 pMin, Vec2 pMax, float alpha, bool interactable,
            bool blocks);

  std::vector<UIRect*> order_;
  float scale_ = 1;
  Vec2 size_{720, 1280};
};

}  // namespace hm
