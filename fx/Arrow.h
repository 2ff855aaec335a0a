// A hint arrow: slides from where it stands to `offset` away, waits `delay` there and jumps back.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class UIRect;

class Arrow : public Behaviour<Arrow> {
 public:
  /// UI units per second.
  float speed = 3;
  /// Seconds at the end point before the jump back.
  float delay = 0;
  /// The end point relative to the start.
  Vec2 offset{0, 0};

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  Ref<UIRect> rect_;
  Vec2 startPos_{0, 0};
  Vec2 targerPos_{0, 0};
  float time_ = 0;
};

}  // namespace hm
