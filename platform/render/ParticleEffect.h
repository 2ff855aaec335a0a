// A burst of small flat particles (a hit's sparks, a drop's splash): Play() emits `burstCount` particles
// at the object's position, Emit() at any position. Particles fly out, fall under `gravity`, shrink and
// fade over their lifetime. The pool is fixed when the effect wakes; a burst into a full pool reuses the
// oldest particles. Its randomness is its own, so effects never shift the game's random sequence.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/Sprite.h"

namespace hm {

class ParticleEffect : public Behaviour<ParticleEffect> {
 public:
  /// Size of the particle pool.
  int maxParticles = 64;
  /// Particles per burst.
  int burstCount = 12;
  /// Seconds a particle lives.
  float lifetime = 0.5f;
  /// Initial speed range, world units per second.
  float minSpeed = 1.0f, maxSpeed = 3.0f;
  /// Emission direction (degrees, 90 = up) and spread around it (degrees, 360 = all round).
  float direction = 90, spread = 360;
  /// World units per second squared, added to the velocity (negative y falls).
  Vec2 gravity{0, -6};
  /// Edge length of a particle at birth and at death, world units.
  float startSize = 0.12f, endSize = 0.0f;
  Rgba startColor{1, 1, 1, 1}, endColor{1, 1, 1, 0};
  /// Optional shape of a particle (scaled to its size); a square when null.
  const Sprite* sprite = nullptr;
  int sortingOrder = 100;
  /// Uses the frame time unaffected by the global time scale.
  bool unscaledTime = false;

  /// A burst at the object's position.
  void Play();
  /// A burst at `position` (world).
  void Emit(Vec3 position);
  /// Removes every live particle.
  void Clear() { live_ = 0; }
  int liveCount() const { return live_; }

  struct Particle {
    Vec2 position, velocity;
    float age, life, rotation, spin;
  };
  const Particle* particles() const { return pool_.data(); }
  uint64_t creationOrder() const { return stamp_.value(); }

  void Awake() override;
  void Update() override;
  void OnEnable() override { RenderRegistry::Add(RenderRegistry::Get().particles, this); }
  void OnDisable() override { RenderRegistry::Remove(RenderRegistry::Get().particles, this); }
  ~ParticleEffect() override { RenderRegistry::Remove(RenderRegistry::Get().particles, this); }

 private:
  float NextFloat();  // [0, 1)

  std::vector<Particle> pool_;
  int live_ = 0;  // live particles are pool_[0, live_), oldest first
  uint32_t rng_ = 0;
  CreationStamp stamp_;
};

}  // namespace hm
