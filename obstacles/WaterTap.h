// A water tap above a step: it swells drops at its spout one at a time from its own small pool, and each
// released drop falls under gravity. A video tap looks different; the box's fifth drop from one offers a
// video instead of ending the run.
#pragma once

#include <vector>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Transform.h"
#include "platform/render/Sprite.h"

namespace hm {

class AudioSource;
class SpriteRenderer;

class WaterTap : public Behaviour<WaterTap> {
 public:
  /// The tap's sprite; shows `videoSprite` on a video tap.
  Ref<SpriteRenderer> render;
  /// Width of the tap, for drawing aids only.
  float width = 0;
  /// The tap's own drops, each with a WaterDrop whose `tap` is this tap: inactive, scale 0, kinematic.
  std::vector<Ref<Transform>> drops;
  /// The spout: where a new drop swells.
  Ref<Transform> spawner;
  /// Range of `rate`, drawn on the first frame.
  Length dropRate;
  /// Range of `speed`, drawn on the first frame.
  Length dropSpeed;
  /// Highest chance of a video tap, percent.
  float adChance = 15;
  const Sprite* videoSprite = nullptr;
  /// Read by the box when a drop of this tap hits it.
  bool videoTap = false;
  /// Chance of this tap being a video tap, percent (the games counted so far, up to `adChance`).
  float videoTapChance = 0;
  /// Seconds of game time between a release and the next drop.
  float rate = 0;
  /// How fast this tap's drops swell, scale units per second.
  float speed = 0;
  /// The drip of a drop letting go, on `source`: at its volume beside the box, fading to nothing at
  /// `hearingDistance` world units, so a tap far ahead or behind drips unheard.
  SFX dripSFX;
  Ref<AudioSource> source;
  float hearingDistance = 6;

  void Start() override;
  void Update() override;
  void RemapReferences(const CloneMap& map) override;

  /// Drip values from the placement: they stand instead of the ones drawn on the first frame.
  void SetUp(float drop_rate, float drop_speed);
  /// Arms the tap: the next drop may start once `delay` has passed.
  void NextDrop();
  /// Starts a drop with the first free one of the pool; with none free, tries again next frame.
  void MakeDrop();
  /// A drop lets go: its drip, as loud as the box is near.
  void Drip();

  // ---- Read access for tests ----
  bool armed() const { return drop_; }
  float delay() const { return delay_; }
  float lastDropTime() const { return lastDropTime_; }

 private:
  float lastDropTime_ = 0;
  float delay_ = 0;
  bool drop_ = false;
  bool setUp_ = false;  // SetUp gave the drip values
};

}  // namespace hm
