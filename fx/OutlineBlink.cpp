/*
 * Runs a hue in unscaled time, independent of the game's time scale, and colours the outline with
 * it each frame. A self-renewing Invoke throws the hue to a random value.
 */
#include "fx/OutlineBlink.h"

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/LooksRandom.h"
#include "platform/Scene.h"
#include "platform/ui/UIOutline.h"

namespace hm {

void OutlineBlink::Start() {
  outline_ = gameObject().GetComponent<UIOutline>();
  RandomizeRoutine();
}

void OutlineBlink::RandomizeRoutine() {
  Randomize();
  // Each run books the next one, so a single call from Start keeps the chain going.
  Invoke(&OutlineBlink::RandomizeRoutine, 5);
}

void OutlineBlink::Randomize() { hue_ = LooksRandom::Range(0.0f, 1.0f); }

void OutlineBlink::Update() {
  if (hue_ >= 1) hue_ = 0;
  else hue_ += blinkSpeed * scene().clock().unscaledDeltaTime;
  if (outline_) outline_->effectColor = Mathf::HSVToRGB(hue_, satutation, brightness);
}

void OutlineBlink::RemapReferences(const CloneMap& map) { outline_.Remap(map); }

}  // namespace hm
