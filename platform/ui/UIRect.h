// The rectangle of a UI object, laid out inside its parent's rectangle: anchors (fractions of the parent
// rectangle), a pivot (fraction of its own), a size added to the anchored area, and the anchored position
// (the pivot's offset from the anchor point), which is the object's local position. The object's local
// rotation and scale turn and scale it about the pivot, children included. Units are the canvas's
// reference units (see UICanvas). The canvas refreshes the laid-out results before events and drawing.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/DrawList.h"

namespace hm {

class GameObject;
class UIGraphic;
class UIGroup;
class UIOutline;

class UIRect : public Behaviour<UIRect> {
 public:
  /// Lower-left and upper-right anchors in the parent rectangle, 0..1 (equal anchors: a fixed size).
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
  /// The point of this rectangle that the anchored position places, 0..1.
  Vec2 pivot{0.5f, 0.5f};
  /// Size beyond the anchored area, reference units (the whole size when the anchors are equal).
  Vec2 sizeDelta{100, 100};

  Vec2 anchoredPosition() const;
  void SetAnchoredPosition(Vec2 p);
  /// Sets anchors and pivot together (a common set-up step).
  void SetAnchors(Vec2 min, Vec2 max, Vec2 pivotPoint) {
    anchorMin = min;
    anchorMax = max;
    pivot = pivotPoint;
  }

  // ---- Laid out by the canvas ----
  /// This rectangle in its own space (the pivot at the origin), reference units.
  Vec2 rectMin() const { return rectMin_; }
  Vec2 rectMax() const { return rectMax_; }
  Vec2 size() const { return rectMax_ - rectMin_; }
  /// Own space to screen pixels.
  const Affine2& toPixels() const { return toPixels_; }
  /// The parent's space to screen pixels (what the anchored position moves in).
  const Affine2& parentToPixels() const { return parentToPixels_; }
  /// Opacity, interactivity and input blocking after the groups above it.
  float alpha() const { return alpha_; }
  bool interactable() const { return interactable_; }
  bool blocksRaycasts() const { return blocksRaycasts_; }
  bool ContainsScreenPoint(Vec2 pixel) const;

  /// The rect on `object`, if any (no type search: rects register themselves when they wake).
  static UIRect* Of(const GameObject& object);

  UIGraphic* graphic() const { return links_.graphic; }
  UIGroup* group() const { return links_.group; }
  UIOutline* outline() const { return links_.outline; }

  void Awake() override;
  void OnDestroy() override;

 private:
  friend class UICanvas;
  friend class UIGraphic;
  friend class UIGroup;
  friend class UIOutline;
  /// Sibling components; a copy starts without them (its siblings link themselves when they wake).
  struct Links {
    UIGraphic* graphic = nullptr;
    UIGroup* group = nullptr;
    UIOutline* outline = nullptr;
    Links() = default;
    Links(const Links&) {}
    Links& operator=(const Links&) { return *this; }
  };
  Links links_;
  Vec2 rectMin_{}, rectMax_{};
  Affine2 toPixels_{}, parentToPixels_{};
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
};

/// The UIRect of a component's object, added when missing (set-up only).
UIRect& RequireRect(Component& c);

}  // namespace hm
