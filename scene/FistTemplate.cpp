#include "fx/FistArt.h"
#include "obstacles/Fist.h"
#include "obstacles/FistTrigger.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/LayerSwitch.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {
namespace {

// Sorting orders: the arm and spring behind the glove, the plate in front of the hidden glove.
constexpr int kArmOrder = 1;
constexpr int kSpringOrder = 2;
constexpr int kGloveOrder = 3;
constexpr int kBaseOrder = 4;

// A part the box can touch: on the fist's layer (out of the box's way in the rift).
GameObject& Part(Scene& scene, const char* name, GameObject& parent, const char* tag) {
  GameObject& o = scene.CreateObject(name, &parent);
  o.SetLayer(SceneLayers::Fist);
  o.SetTag(Tags::Id(tag));
  o.AddComponent<LayerSwitch>().defaultLayer = "Fist";
  return o;
}

}  // namespace

// The root stands on the riser, the wall on its +x side; the glove punches along -x. On a falling stair
// the generator mirrors the root, and everything below it follows.
Obstacle BuildFistTemplate(Scene& scene, const GameTuning& t) {
  GameObject& root = scene.CreateObject("Fist", &scene.TemplateRoot());
  // One body for every part, so the glove's contacts reach the fist on the root.
  root.AddComponent<Rigidbody>(BodyType::Kinematic);
  Fist& fist = root.AddComponent<Fist>();

  // The plate set into the riser; it sticks out a hair, so a box pressed to the wall touches it, harmlessly.
  GameObject& base = Part(scene, "Base", root, "obstacle");
  base.AddComponent<SpriteRenderer>().sprite = &FistArt::Base();
  base.GetComponent<SpriteRenderer>()->sortingOrder = kBaseOrder;
  BoxCollider& baseCol = base.AddComponent<BoxCollider>();
  baseCol.size = {0.06f, 0.2f};
  baseCol.offset = {0.01f, 0};

  // The spring: one unit long, scaled along x to the glove's reach (0 while hidden). Solid but harmless.
  GameObject& spring = Part(scene, "Spring", root, "obstacle");
  spring.transform().SetLocalScale({0, 1, 1});
  SpriteRenderer& springArt = spring.AddComponent<SpriteRenderer>();
  springArt.sprite = &FistArt::Spring();
  springArt.sortingOrder = kSpringOrder;
  BoxCollider& springCol = spring.AddComponent<BoxCollider>();
  springCol.size = {1, 0.06f};
  springCol.offset = {-0.5f, 0};

  // The glove: tagged "fist", its collider the damaging one. Hidden, it lies behind its knuckles inside
  // the plate.
  GameObject& glove = Part(scene, "Glove", root, "fist");
  SpriteRenderer& gloveArt = glove.AddComponent<SpriteRenderer>();
  gloveArt.sprite = &FistArt::Glove();
  gloveArt.sortingOrder = kGloveOrder;
  BoxCollider& punchZone = glove.AddComponent<BoxCollider>();
  // A hair behind the knuckles, so a hidden glove stays out of reach of a box pressed to the plate.
  punchZone.size = {0.16f, 0.15f};
  punchZone.offset = {0.09f, 0};
  punchZone.SetEnabled(false);  // hidden: harmless until it punches

  // Just ahead of the knuckles: another fist's glove meeting this one mid-punch stops it (two fists on
  // facing risers punch across the same tread).
  GameObject& stop = scene.CreateObject("Stop", &glove);
  stop.SetLayer(SceneLayers::Fist);
  BoxCollider& stopArea = stop.AddComponent<BoxCollider>();
  stopArea.SetTrigger(true);
  stopArea.size = {0.05f, 0.15f};
  stopArea.offset = {-0.025f, 0};
  stop.AddComponent<FistTrigger>().fist = &fist;

  // The probe starts clear of the wall and the plate, at the glove's height.
  constexpr float kCheckRadius = 0.07f;
  GameObject& checker = scene.CreateObject("Checker", &root);
  checker.transform().SetLocalPosition({-(kCheckRadius + 0.03f), 0, 0});

  GameObject& armObj = scene.CreateObject("Arm", &root);
  PolylineRenderer& arm = armObj.AddComponent<PolylineRenderer>();
  arm.width = FistArt::kArmWidth;
  arm.color = FistArt::kArm;
  arm.sortingOrder = kArmOrder;
  arm.SetPositionCount(2);
  arm.SetEnabled(false);

  fist.checkerStart = &checker.transform();
  fist.punchZone = &punchZone;
  fist.checkRadius = kCheckRadius;
  // It measures walls and other obstacles, never the box, coins or its own parts.
  fist.ignoreLayer = (1u << SceneLayers::Player) | (1u << SceneLayers::Coin) | (1u << SceneLayers::CoinBody) |
                     (1u << SceneLayers::Fist);
  fist.fist = &glove.transform();
  fist.spring = &spring.transform();
  fist.offset = {-1, 0, 0};
  fist.offsetAmount = 0.5f;
  // Out fast, back slowly: the punch is the danger, the pull-back a chance to pass.
  fist.drawSpeed = 6;
  fist.hideSpeed = 2;
  fist.drawDelay = {0.35f, 0.7f};
  fist.hideDelay = {0.8f, 1.6f};
  fist.hitHideDelay = 0.2f;
  fist.line = &arm;
  (void)t;

  // Clearance: the generator puts a fist only on risers taller than twice this, so the glove (0.15 high)
  // and its plate (0.2) always fit on the riser.
  return Obstacle{{&root.transform()}, 0.1f};
}

}  // namespace hm
