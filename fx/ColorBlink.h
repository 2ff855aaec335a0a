// Cycles the hue of the object's UI image and sprite; a new random hue every 5 s. `enable` stops the
// cycling (the 5-second jumps go on).
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class SpriteRenderer;
class UIImage;

class ColorBlink : public Behaviour<ColorBlink> {
 public:
  bool enable = true;
  /// Hue cycles per second.
  float blinkSpeed = 10;
  float satutation = 1;
  float brightness = 1;
  float alpha = 1;

  void Randomize();
  float hue() const { return hue_; }

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  void RandomizeRoutine();
  Ref<UIImage> image_;
  Ref<SpriteRenderer> sprite_;
  float hue_ = 0;
};

}  // namespace hm
