// An outline for the text label on the same object: the text drawn four more times behind itself,
// offset diagonally by `effectDistance`, in `effectColor`.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

namespace hm {

class UIOutline : public Behaviour<UIOutline> {
 public:
  Rgba effectColor{0, 0, 0, 0.5f};
  /// Reference units; y negative is down.
  Vec2 effectDistance{1, -1};

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace hm
