#include "fx/MusicColor.h"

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

void MusicColor::onOnbeatDetected() { hue = LooksRandom::Range(stepPerBeat.min, stepPerBeat.max); }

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
