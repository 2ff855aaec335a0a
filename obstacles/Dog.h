// A dog on a step (see DogBase for the hops, the bark and the push). This variant shows a barking pose
// for a moment when it barks; Dogie is the springy one.
#pragma once

#include "obstacles/DogBase.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/render/Sprite.h"

namespace hm {

class SpriteRenderer;

class Dog : public Behaviour<Dog, DogBase> {
 public:
  // ---- Tuning ----
  /// The dog's sprite, and its two poses.
  Ref<SpriteRenderer> render;
  const Sprite* idle = nullptr;
  const Sprite* bark = nullptr;

  // ---- Handlers ----
  void Start() override;
  void RemapReferences(const CloneMap& map) override;

  // ---- For others ----
  /// Barks towards the world point `player_pos`, in the barking pose for a moment.
  void Bark(Vec3 player_pos) override;

 private:
  Routine BarkRoutine(Vec3 player_pos);
};

}  // namespace hm
