// Colours sprites with a hue that runs round the colour circle and starts over near red on every beat
// the scene's beat detector hears in the music.
#pragma once

#include <vector>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class SpriteRenderer;

class MusicColor : public Behaviour<MusicColor> {
 public:
  /// Sprites to colour; when empty on the first frame, every sprite renderer of the object.
  std::vector<Ref<SpriteRenderer>> render;
  /// Hue cycles per second (the hue runs on a 0..100 scale).
  float speed = 2;
  /// Range of the hue set on each beat.
  Length stepPerBeat{0.25f, 1};
  float hue = 0;
  float saturation = 1;
  float alpha = 1;
  /// Start at a random hue.
  bool random = false;

  Rgba GetColor() const { return color_; }
  void onOnbeatDetected();

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

 private:
  Rgba color_{1, 1, 1, 1};
  double beats_ = 0;  // where the last beat's hue fell in the range, 0..1
};

}  // namespace hm
