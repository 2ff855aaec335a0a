/*
 * Keeps one hue that a timer replaces and Update advances, then writes the resulting colour to
 * whichever of the image and sprite exist.
 */
#include "fx/ColorBlink.h"

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/LooksRandom.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIImage.h"

namespace hm {

void ColorBlink::Start() {
  image_ = gameObject().GetComponent<UIImage>();
  sprite_ = gameObject().GetComponent<SpriteRenderer>();
  RandomizeRoutine();
}

// Now, and again every 5 s for as long as the component lives.
void ColorBlink::RandomizeRoutine() {
  Randomize();
  // Each run books the next, so Start must call this only once or the jumps would multiply.
  Invoke(&ColorBlink::RandomizeRoutine, 5);
}

void ColorBlink::Randomize() { hue_ = LooksRandom::Range(0.0f, 1.0f); }

void ColorBlink::Update() {
  // The wrap drops any overshoot: at blinkSpeed 10 and 0.02 s frames, 0.9 becomes 1.1, then 0.
  if (hue_ >= 1) hue_ = 0;
  else if (enable) hue_ += blinkSpeed * scene().clock().unscaledDeltaTime;
  Rgba c = Mathf::HSVToRGB(hue_, satutation, brightness);
  c.a = alpha;
  if (image_) image_->color = c;
  if (sprite_) sprite_->color = c;
}

void ColorBlink::RemapReferences(const CloneMap& map) {
  image_.Remap(map);
  sprite_.Remap(map);
}

}  // namespace hm
