// Routes the primary pointer to the UI: every frame it reads the scene's latched input (the same flags
// the game reads, so the UI never takes a tap away from the game) and sends down, up, click and drag
// events to the topmost interactable element under the pointer (see PointerHandler). Put it first in the
// scene so its handlers run before the game's frame handlers.
#pragma once

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace hm {

class UIRect;

class UIEventSystem : public Behaviour<UIEventSystem> {
 public:
  /// Pixels the pointer must move while held before a drag begins.
  float dragThreshold = 10;

  /// True while the pointer went down over a UI graphic and has not come up.
  bool pointerOverUI() const { return pressedOverUI_; }
  /// The topmost graphic under `pixel` in any canvas (canvases laid out at the screen's size first).
  static UIRect* RaycastAll(Vec2 pixel);
  /// Lays out every screen canvas at the screen's size (what a press sees).
  static void LayoutAll();

  void Update() override;

 private:
  void Press(Vec2 p);
  void Move(Vec2 p);
  void Release(Vec2 p);

  Ref<GameObject> press_;  // receives up and click
  Ref<GameObject> drag_;   // would receive the drag
  Ref<GameObject> hit_;    // the object first hit at the press
  PointerEventData data_{};
  bool held_ = false;
  bool dragging_ = false;
  bool eligibleForClick_ = false;
  bool pressedOverUI_ = false;
};

}  // namespace hm
