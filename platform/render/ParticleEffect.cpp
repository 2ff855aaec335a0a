/*
 * Particles live in the first live_ slots of a fixed pool: Emit appends behind them, and Update
 * ages and moves them, then packs the survivors to the front in their old order.
 */
#include "platform/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace hm {

void ParticleEffect::Awake() {
  pool_.assign(static_cast<size_t>(std::max(maxParticles, 1)), Particle{});
  // The low bit is forced on because a xorshift state of zero would stay zero.
  rng_ = static_cast<uint32_t>(stamp_.value() * 2654435761u) | 1u;
}

float ParticleEffect::NextFloat() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(rng_ >> 8) / 16777216.0f;
}

void ParticleEffect::Play() { Emit(transform().position()); }

void ParticleEffect::Emit(Vec3 position) {
  if (pool_.empty()) Awake();  // emitted before its object ever woke (a template's effect)
  const int capacity = static_cast<int>(pool_.size());
  for (int i = 0; i < burstCount; ++i) {
    if (live_ == capacity) {  // full: drop the oldest
      std::move(pool_.begin() + 1, pool_.end(), pool_.begin());
      --live_;
    }
    float angle = (direction + (NextFloat() - 0.5f) * spread) * Mathf::Deg2Rad;
    float speed = minSpeed + (maxSpeed - minSpeed) * NextFloat();
    Particle& p = pool_[static_cast<size_t>(live_++)];
    p.position = position.xy();
    p.velocity = Vec2{std::cos(angle), std::sin(angle)} * speed;
    p.age = 0;
    // Lives vary from 0.7 to 1.3 times the lifetime: 0.35 to 0.65 seconds for 0.5.
    p.life = lifetime * (0.7f + 0.6f * NextFloat());
    p.rotation = NextFloat() * 360.0f;
    p.spin = (NextFloat() - 0.5f) * 720.0f;
  }
}

void ParticleEffect::Update() {
  const Clock& c = scene().clock();
  const float dt = unscaledTime ? c.unscaledDeltaTime : c.deltaTime;
  int kept = 0;
  for (int i = 0; i < live_; ++i) {
    Particle p = pool_[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
    // kept never passes i, so no unread particle is overwritten.
    pool_[static_cast<size_t>(kept++)] = p;
  }
  live_ = kept;
}

}  // namespace hm
