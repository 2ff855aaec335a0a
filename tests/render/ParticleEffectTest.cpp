// Particle bursts: a fixed pool, particles that expire, and randomness that leaves the game's alone.
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/render/ParticleEffect.h"

namespace hm {
namespace {

TEST(ParticleEffect, BurstsFillAFixedPoolAndExpire) {
  float untouched = 0;
  {
    Scene plain(7);
    untouched = Random::Range(0.0f, 1.0f);
  }
  Scene scene(7);
  GameObject& o = scene.CreateObject("FX");
  o.transform().SetPosition({2, 3, 0});
  ParticleEffect& fx = o.AddComponent<ParticleEffect>();
  fx.maxParticles = 20;
  fx.burstCount = 12;
  fx.lifetime = 0.5f;
  scene.Load();
  fx.Play();
  EXPECT_EQ(fx.liveCount(), 12);
  EXPECT_EQ(fx.particles()[0].position, (Vec2{2, 3}));
  fx.Emit({0, 0, 0});
  EXPECT_EQ(fx.liveCount(), 20) << "a full pool drops its oldest particles";
  EXPECT_EQ(fx.particles()[19].position, (Vec2{0, 0}));
  for (int i = 0; i < 60; ++i) scene.Tick(1.0f / 60);  // longer than any particle lives (0.5 x 1.3)
  EXPECT_EQ(fx.liveCount(), 0);
  EXPECT_EQ(Random::Range(0.0f, 1.0f), untouched) << "effects draw from their own random source";
}

}  // namespace
}  // namespace hm
