// Cycles the hue of the object's text outline, always (no switch, fully opaque).
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class UIOutline;

class OutlineBlink : public Behaviour<OutlineBlink> {
 public:
  /// Hue cycles per second.
  float blinkSpeed = 10;
  float satutation = 1;
  float brightness = 1;

  void Randomize();
  float hue() const { return hue_; }

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  void RandomizeRoutine();
  Ref<UIOutline> outline_;
  float hue_ = 0;
};

}  // namespace hm
