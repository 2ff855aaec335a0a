// The root of a UI tree: lays out the UIRects below it in a reference resolution scaled to the screen,
// draws their graphics over the world in hierarchy order, and finds the topmost graphic under a point.
// The scale follows width and height by `matchWidthOrHeight` (0 = width only, 1 = height only; between,
// a geometric blend), so a portrait layout keeps its proportions on any window; on a window shaped far
// from the reference it scales down further until it holds one of `minSizes`, so nothing laid out for
// those sizes leaves the screen. A world canvas instead
// stands in the scene at its object's transform (a label on the box), `worldScale` world units per
// reference unit, and is drawn among the sprites by its sorting order.
#pragma once

#include <array>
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
  /// Sizes, reference units, of which the canvas must hold at least one: the blended scale shrinks
  /// until one fits (a layout that needs room either beside or below its corners names both). A zero
  /// size is unused; with none the blend alone decides.
  std::array<Vec2, 2> minSizes{};
  /// Canvases with higher orders are drawn later and hit first; a world canvas sorts among the sprites.
  int sortingOrder = 0;
  /// Stands in the world instead of over the screen.
  bool worldSpace = false;
  /// World units per reference unit of a world canvas; its size is `referenceResolution`, centred.
  float worldScale = 0.01f;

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

  uint64_t creationOrder() const { return stamp_.value(); }

 private:
  void Walk(const Transform& parent, const Affine2& parentM, Vec2 pMin, Vec2 pMax, float alpha, bool interactable,
            bool blocks);

  // Rebuilt at every layout. Its room comes with the canvas and with every copy of it (a copy is made with
  // its obstacle), not the first time it is shown.
  struct Order : std::vector<UIRect*> {
    Order() { reserve(256); }
    Order(const Order&) : Order() {}
    Order& operator=(const Order&) {
      clear();
      return *this;
    }
  };
  Order order_;
  CreationStamp stamp_;
  float scale_ = 1;
  Vec2 size_{720, 1280};
};

}  // namespace hm
