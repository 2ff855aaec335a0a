#include "scene/GameScene.h"

#include <string>

#include "flow/FadeOut.h"
#include "flow/GameManager.h"
#include "flow/ScoreFX.h"
#include "level/LevelGenerator.h"
#include "platform/AudioSource.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIText.h"
#include "player/Player.h"
#include "player/PlayerBounds.h"
#include "player/PlayerBox.h"
#include "player/PlayerCamera.h"
#include "player/PlayerHead.h"
#include "player/PlayerInput.h"
#include "player/PlayerMask.h"
#include "player/Spring.h"
#include "player/SpringEffect.h"

namespace hm {

GameSceneHandles::GameSceneHandles() = default;
GameSceneHandles::~GameSceneHandles() = default;
GameSceneHandles::GameSceneHandles(GameSceneHandles&&) noexcept = default;
GameSceneHandles& GameSceneHandles::operator=(GameSceneHandles&&) noexcept = default;

const GameTuning& GameTuning::Default() {
  static const GameTuning t;
  return t;
}

namespace {

constexpr int kCoinPool = 12;  // coins that can lie on the stairs at once

void DefineLayers(Scene& scene, PhysicsWorld& physics) {
  Layers& layers = scene.layers();
  layers.Define(SceneLayers::Player, "Player");
  layers.Define(SceneLayers::Obstacle, "Obstacle");
  layers.Define(SceneLayers::Level, "Level");
  layers.Define(SceneLayers::Coin, "Coin");
  // Obstacles that move onto the Player layer while the box is in the rift must not touch it.
  physics.SetLayerCollision(SceneLayers::Player, SceneLayers::Player, false);
  // Coins only meet the box (as triggers) and the stairs (thrown coins bounce on them).
  for (int l = 0; l < Layers::kCount; ++l)
    physics.SetLayerCollision(SceneLayers::Coin, l,
                              l == SceneLayers::Player || l == SceneLayers::Level || l == SceneLayers::Default);
}

void BuildLevel(Scene& scene, GameSceneHandles& h, const GameTuning& t) {
  GameObject& levelObj = scene.CreateObject("Level");
  levelObj.SetLayer(SceneLayers::Level);
  LevelGenerator& gen = levelObj.AddComponent<LevelGenerator>();
  EdgeCollider& edge = levelObj.AddComponent<EdgeCollider>();
  edge.friction = 0.6f;  // a knocked box slides a little, then rests
  PolylineRenderer& line = levelObj.AddComponent<PolylineRenderer>();
  line.width = 0.08f;
  line.color = {0.95f, 0.93f, 0.88f, 1};
  line.sortingOrder = 10;
  gen.line = &line;
  gen.lineCol = &edge;
  gen.startLength = t.startLength;
  gen.horizontalLength = t.treads;
  gen.verticalLength = t.risers;
  gen.buildDistance = t.buildDistance;
  gen.coinChance = {30, 45};          // classic, hardcore: a coin on about every third stair
  gen.obstacleChance = {15, 45};      // after the first batch, growing to the cap
  gen.chanceMultiplier = 2;
  gen.enableObstacles = false;        // obstacles join with their own templates
  h.level = &gen;

  for (int i = 0; i < kCoinPool; ++i) {
    GameObject& coin = scene.CreateObject("Coin" + std::to_string(i));
    coin.SetTag(Tags::Id("coin"));
    coin.SetLayer(SceneLayers::Coin);
    CircleCollider& c = coin.AddComponent<CircleCollider>();
    c.radius = 0.14f;
    c.SetTrigger(true);
    coin.SetActive(false);  // free until placed
    gen.coins.push_back(&coin.transform());
  }
}

}  // namespace

GameSceneHandles BuildGameScene(Scene& scene) {
  const GameTuning& t = GameTuning::Default();
  GameSceneHandles h;
  scene.clock().fixedDeltaTime = t.physicsStep;
  h.physics = std::make_unique<PhysicsWorld>(scene, Vec2{0, -t.gravity});
  DefineLayers(scene, *h.physics);

  // Input is sampled before the box's frame step, so a touch acts in the same frame.
  scene.CreateObject("PlayerInput").AddComponent<PlayerInput>();

  BuildLevel(scene, h, t);

  // The head exists before the box: the box hides it when it is created.
  GameObject& head = scene.CreateObject("Head");
  PlayerHead& playerHead = head.AddComponent<PlayerHead>();
  playerHead.followSpeed = 18;  // a soft lag that still keeps up with a hop
  GameObject& headPose = scene.CreateObject("HeadPose", &head);
  Animator& anim = headPose.AddComponent<Animator>();
  anim.AddParameter("hide");
  anim.AddParameter("hide_hit");
  anim.AddParameter("pushed");
  playerHead.head_holder = &head.transform();

  // The box.
  GameObject& box = scene.CreateObject("Player");
  box.SetTag(Tags::Id("Player"));
  box.SetLayer(SceneLayers::Player);
  box.transform().SetPosition(t.spawn);
  Rigidbody& body = box.AddComponent<Rigidbody>(BodyType::Kinematic);
  body.angularDamping = 0.5f;
  BoxCollider& boxCol = box.AddComponent<BoxCollider>();
  boxCol.SetSize(t.boxSize);
  boxCol.friction = 0.6f;
  boxCol.density = 2;
  for (int i = 0; i < 6; ++i) box.AddComponent<AudioSource>();
  GameObject& springPart = scene.CreateObject("BoxSpring", &box);
  SpringEffect& stretch = box.AddComponent<SpringEffect>();
  stretch.spring = &springPart.transform();
  stretch.springOffsets = {0.06f, 0.18f};
  stretch.tension = 2.5f;
  stretch.input = true;
  PlayerBounds& bounds = box.AddComponent<PlayerBounds>();
  bounds.boxSize = t.boxSize;
  bounds.ignoreMask = (1u << SceneLayers::Player) | (1u << SceneLayers::Coin);
  box.AddComponent<PlayerMask>();
  box.AddComponent<PlayerBox>();
  Player& player = box.AddComponent<Player>();
  player.moveSpeed = t.moveSpeed;
  player.jumpForce = t.jumpForce;
  player.gravityModifier = 1;
  player.headAnimator = &anim;
  player.spring = &stretch;
  player.obstacleSFX.resize(4);
  h.player = &box;
  playerHead.player = &box.transform();
  h.level->player = &box.transform();

  GameObject& follower = scene.CreateObject("Spring");
  Spring& spring = follower.AddComponent<Spring>();
  spring.player = &box.transform();
  spring.springPos = {0, -t.boxSize.y / 2, 0};
  spring.springOffset = 0.3f;
  spring.springSpeed = 6;

  GameObject& hit = scene.CreateObject("HitEffect");
  hit.AddComponent<ParticleEffect>();
  player.hit = &hit.transform();

  GameObject& cameraRig = scene.CreateObject("Camera");
  PlayerCamera& cam = cameraRig.AddComponent<PlayerCamera>();
  cam.player = &box.transform();
  cam.offset = t.cameraOffset;
  cam.followSpeed = 6;
  cameraRig.transform().SetPosition(t.spawn + t.cameraOffset);

  // HUD: the score label with its pulse, and the cover that hides each restart.
  GameObject& scoreLabel = scene.CreateObject("Score");
  UIText& scoreText = scoreLabel.AddComponent<UIText>();
  scoreText.text = "0";
  ScoreFX& pulse = scoreLabel.AddComponent<ScoreFX>();
  pulse.thisT = &scoreLabel.transform();
  pulse.scaleSpeed = 6;
  GameObject& cover = scene.CreateObject("FadeCover");
  UIGroup& coverGroup = cover.AddComponent<UIGroup>();
  FadeOut& fade = cover.AddComponent<FadeOut>();
  fade.canvasGroup = &coverGroup;
  fade.speed = 4;

  GameObject& managers = scene.CreateObject("GameManager");
  GameManager& gm = managers.AddComponent<GameManager>();
  gm.gameSpeed = 1;    // real time; the game's pace comes from its tuning, not the clock
  gm.frameRate = 60;   // smooth on phones that can, and the pace the desktop app keeps
  gm.adRange = {3, 6};
  gm.player = &box.transform();
  gm.scoreHUD = &scoreText;
  gm.scoreFX = &pulse;
  gm.loadFade = &fade;
  h.gameManager = &gm;
  return h;
}

}  // namespace hm
