#include <string>

#include "fx/GameArt.h"
#include "fx/SoundBank.h"
#include "fx/TapArt.h"
#include "obstacles/WaterDrop.h"
#include "obstacles/WaterEffect.h"
#include "obstacles/WaterTap.h"
#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "player/LayerSwitch.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {

namespace {
// A drop swells for about 0.55 to 0.8 s and falls for about half a second, so three are enough for one
// in the air while the next one swells.
constexpr int kDropsPerTap = 3;
// The tap sits in front of its drops, so a new one swells out of the spout; both behind the box.
constexpr int kDropOrder = 3;
constexpr int kTapOrder = 4;
}  // namespace

Obstacle BuildTapTemplate(Scene& scene, const GameTuning&) {
  // The tap's origin is its spout's mouth; the generator hangs it 1.75 to 2.25 above a tread.
  GameObject& root = scene.CreateObject("WaterTap", &scene.TemplateRoot());
  SpriteRenderer& sprite = root.AddComponent<SpriteRenderer>();
  sprite.sprite = &TapArt::Tap();
  sprite.sortingOrder = kTapOrder;
  WaterTap& tap = root.AddComponent<WaterTap>();
  tap.render = &sprite;
  tap.width = 0.3f;
  tap.videoSprite = &TapArt::VideoTap();
  tap.adChance = 15;
  // A pause after each release, and a swell of 0.55 to 0.8 s: about one drop every 1 to 2 s, so a box
  // can wait for a drop to fall and hop through behind it.
  tap.dropRate = {0.4f, 1.2f};
  tap.dropSpeed = {2.2f, 3.2f};
  tap.source = &root.AddComponent<AudioSource>();
  tap.dripSFX = {&SoundBank::Get().drop, 0.5f, 1};
  tap.hearingDistance = 6;

  GameObject& spout = scene.CreateObject("Spout", &root);
  spout.transform().SetLocalPosition({0, -0.01f, 0});  // the drop's top stays in the mouth as it swells
  tap.spawner = &spout.transform();

  GameObject& splash = scene.CreateObject("Splash", &root);
  ParticleEffect& fx = splash.AddComponent<ParticleEffect>();
  fx.sprite = &GameArt::Dot();
  fx.maxParticles = 24;
  fx.burstCount = 10;
  fx.lifetime = 0.35f;
  fx.minSpeed = 0.6f;
  fx.maxSpeed = 1.6f;
  fx.direction = 90;
  fx.spread = 130;
  fx.gravity = {0, -5};  // a low crown of droplets that stays over the tread
  fx.startSize = 0.1f;
  fx.endSize = 0.05f;
  fx.startColor = TapArt::kSplash;
  fx.endColor = {TapArt::kWater.r, TapArt::kWater.g, TapArt::kWater.b, 0.2f};
  fx.sortingOrder = 20;

  for (int i = 0; i < kDropsPerTap; ++i) {
    GameObject& d = scene.CreateObject("Drop" + std::to_string(i), &root);
    d.SetLayer(SceneLayers::Obstacle);
    d.SetTag(Tags::Id("obstacle"));
    d.transform().SetLocalScale({0, 0, 0});
    Rigidbody& body = d.AddComponent<Rigidbody>(BodyType::Kinematic);
    body.freezeRotation = true;
    // A trigger gets no sweep: air drag holds a drop under about 8 units per second, less than its own
    // width per physics step, so it cannot pass a tread between two steps.
    body.linearDamping = 2.5f;
    CircleCollider& col = d.AddComponent<CircleCollider>();
    col.radius = TapArt::kDropRadius;
    col.SetTrigger(true);
    SpriteRenderer& look = d.AddComponent<SpriteRenderer>();
    look.sprite = &TapArt::Drop();
    look.sortingOrder = kDropOrder;
    WaterDrop& drop = d.AddComponent<WaterDrop>();
    drop.tap = &tap;
    drop.thisT = &d.transform();
    drop.body = &body;
    drop.hitT = &splash.transform();
    drop.hitFX = &fx;
    d.AddComponent<LayerSwitch>();
    d.SetActive(false);  // in the pool
    tap.drops.push_back(&d.transform());
  }
  return Obstacle{{&root.transform()}, 0.2f};
}

void BuildWaterOverlay(Scene& scene, GameObject& canvas) {
  GameObject& water = scene.CreateObject("WaterOverlay", &canvas);
  UIRect& rect = water.AddComponent<UIRect>();
  rect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  rect.sizeDelta = {0, 0};
  UIImage& image = water.AddComponent<UIImage>();
  image.sprite = &TapArt::WaterOverlay();
  image.color = {1, 1, 1, 1};
  image.raycastTarget = false;
  image.fillMethod = FillMethod::Vertical;
  image.fillOrigin = 0;  // rises from the bottom
  image.fillAmount = 0;
  UIGroup& group = water.AddComponent<UIGroup>();
  group.alpha = 0;
  group.interactable = false;
  group.blocksRaycasts = false;  // the water never swallows a touch
  WaterEffect& effect = water.AddComponent<WaterEffect>();
  effect.waterFX = &image;
  effect.waterCanvas = &group;
  effect.fadeOutSpeed = 1;
}

}  // namespace hm
