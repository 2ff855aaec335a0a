// The game's own press feedback: a pressed control grows by `scaleOffset` and eases back, and raises
// its scene-wired events on down, up and click.
#pragma once

#include <functional>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/ui/PointerHandler.h"

namespace hm {

class Button : public Behaviour<Button>, public PointerHandler {
 public:
  /// What to scale; the object's own transform when not set.
  Ref<Transform> targetRect;
  /// Added to the scale while pressed.
  Vec3 scaleOffset{0, 0, 0};
  float speed = 15;
  std::vector<std::function<void()>> OnClick, OnDown, OnUp;

  void Start() override;
  void Update() override;
  void OnPointerDown(const PointerEventData&) override;
  void OnPointerUp(const PointerEventData&) override;
  void OnPointerClick(const PointerEventData&) override;
  void RemapReferences(const CloneMap& map) override;

 private:
  static void Raise(const std::vector<std::function<void()>>& events);
  Vec3 initScale_{1, 1, 1};
  Vec3 pressedScale_{1, 1, 1};
};

}  // namespace hm
