#include "fx/MusicColor.h"

#include <cmath>

#include "platform/BeatDetector.h"
#include "platform/GameObject.h"
#include "platform/LooksRandom.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {

void MusicColor::Start() {
  for (auto& o : scene().objects()) {
    if (auto* detector = o->GetComponent<BeatDetector>()) {
      Ref<MusicColor> self(this);
      detector->onBeatDetected.push_back([self] {
        if (MusicColor* c = self.get()) c->onOnbeatDetected();
      });
      break;
    }
  }
  if (render.empty())
    for (auto& c : gameObject().components())
      if (auto* s = dynamic_cast<SpriteRenderer*>(c.get())) render.emplace_back(s);
  if (random) hue = static_cast<float>(LooksRandom::Range(0, 100));
}

// Beats come on the sound device's clock, which a replay, the browser and a server replaying a run do not
// share: a draw from the game's random source here would make the run depend on the sound card. The hue
// spreads over the range by the golden ratio instead, as evenly as random draws and from nothing outside.
void MusicColor::onOnbeatDetected() {
  beats_ = std::fmod(beats_ + 0.6180339887498949, 1.0);
  hue = stepPerBeat.min + (stepPerBeat.max - stepPerBeat.min) * static_cast<float>(beats_);
}

void MusicColor::Update() {
  if (render.empty()) return;
  if (hue / 100 < 1) hue += speed * 100 * scene().clock().deltaTime;
  else hue = 0;
  color_ = Mathf::HSVToRGB(hue / 100, saturation, 1);
  color_.a = alpha;
  for (auto& r : render)
    if (r) r->color = color_;
}

void MusicColor::RemapReferences(const CloneMap& map) {
  for (auto& r : render) r.Remap(map);
}

}  // namespace hm
