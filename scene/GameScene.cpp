#include "scene/GameScene.h"

#include <cmath>
#include <numbers>

#include <string>

#include "flow/FadeOut.h"
#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "flow/ScoreFX.h"
#include "flow/TitleCard.h"
#include "fx/Ambience.h"
#include "fx/ColorBlink.h"
#include "fx/FaceVelocity.h"
#include "fx/GameArt.h"
#include "fx/MusicColor.h"
#include "fx/MusicPlayer.h"
#include "fx/RunMusicSwitch.h"
#include "fx/SoundBank.h"
#include "fx/ViewAnchor.h"
#include "level/LevelGenerator.h"
#include "platform/AudioSource.h"
#include "platform/BeatDetector.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIEventSystem.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIOutline.h"
#include "platform/ui/UIRect.h"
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
#include "scene/AdsScene.h"
#include "scene/MenuScene.h"
#include "scene/GhostScene.h"
#include "fx/GhostBox.h"
#include "scene/MenuWidgets.h"
#include "scene/ObstacleTemplates.h"
#include "scene/ServiceScene.h"
#include "shop/Coin.h"
#include "shop/PlayerCoins.h"

namespace hm {

float GameTuning::PitClearance() const {
  const float rise = (jumpForce - std::sqrt(jumpForce * jumpForce - 2 * gravity * risers.max)) / gravity;
  return 2 * moveSpeed * rise;
}

const GameTuning& GameTuning::Default() {
  static const GameTuning t;
  return t;
}

namespace {

constexpr int kCoinPool = 12;  // coins that can lie on the stairs at once
constexpr float kCoinScale = 0.6f;
constexpr float kCoinSolidRadius = 0.2f;  // local units: the art's rim
// With a mass of 1 a throw's impulse is the coin's take-off speed: a hit's kick of 4.5 upwards lifts it
// about half a unit, over the box's own height.
constexpr float kCoinMass = 1;
// A bounce adds this share of the speed the coin came in with, along the reflected direction, sideways
// part and all, on top of the engine's own response: at 0.3 a coin rises again about a tenth of its fall
// and rolls down the stairs hardly faster than one that never bounces. From 0.4 the sideways parts add
// up from tread to tread; at 1 a coin ends at the engine's speed limit.
constexpr float kCoinBounciness = 0.3f;
// The coins label on the box, over the box's sprites at any raise: PlayerMask raises them by 1000 for
// play, and a box painted while raised keeps the raised orders as its base, so the next raise adds 1000
// more. At 12 the label vanished behind the box at its first hit. It is hidden whenever the box is
// masked or in the rift, so nothing else needs to cover it.
constexpr int kBoxLabelOrder = 100000;
// Sorting orders, back to front (equal orders draw in creation order):
//   -3  spider holes (a crack in the sky, behind everything on the stairs)
//   -1  spike rows, seen only inside their slots' masks, whose range is (-2, -1]
//    0  stairs; in the rift the box's body 0 and details 1 (its black silhouette in the crack)
//    1  saw tracks, spike grooves, fist arms
//    2  coins, fist springs
//    3  saw blades, pup legs, fist gloves, water drops, video spider marks
//    4  dogs, fist plates, taps, spider threads
//    5, 7, 9...  spiders, two orders each from GameManager::spriteIndex (a hole's mask takes only its
//        own spider's order); they climb through a run, so a late spider draws over what lies above 5
//    8  the cat's head, behind the box so it ducks into it
//   10, 11  the box's body and details, until play first raises them and while a spider holds it
//   14-16  bark lines, the pup's bubble and its text
//   20  particles (the box's sparks, splashes)
//   30  spider speech bubbles
//   1010, 1011  the box's body and details once PlayerMask raises them for play: in front of everything
//   100000  the coins label on the box (kBoxLabelOrder)
// The HUD and the water over the screen are a screen canvas, drawn after the whole world.

}  // namespace

void DefineSceneLayers(Scene& scene, PhysicsWorld& physics) {
  Layers& layers = scene.layers();
  layers.Define(SceneLayers::Player, "Player");
  layers.Define(SceneLayers::Obstacle, "Obstacle");
  layers.Define(SceneLayers::Level, "Level");
  layers.Define(SceneLayers::Coin, "Coin");
  layers.Define(SceneLayers::Fist, "Fist");
  layers.Define(SceneLayers::Blade, "Blade");
  layers.Define(SceneLayers::CoinBody, "CoinBody");
  layers.Define(SceneLayers::ThrownCoin, "ThrownCoin");
  // Obstacles that move onto the Player layer while the box is in the rift must not touch it.
  physics.SetLayerCollision(SceneLayers::Player, SceneLayers::Player, false);
  // A coin's trigger meets only the box; its solid part only the stairs, which a thrown coin bounces on;
  // a coin just thrown, nothing. (On the box's own layer, which never meets the box either, a thrown
  // coin would meet the saws, and a saw takes any contact for the box.)
  for (int l = 0; l < Layers::kCount; ++l) {
    physics.SetLayerCollision(SceneLayers::Coin, l, l == SceneLayers::Player);
    physics.SetLayerCollision(SceneLayers::CoinBody, l, l == SceneLayers::Level);
    physics.SetLayerCollision(SceneLayers::ThrownCoin, l, false);
  }
  // A blade sits on the stairs and beside other obstacles and takes every contact for a hit on the box:
  // it meets the box alone.
  for (int l = 0; l < Layers::kCount; ++l) physics.SetLayerCollision(SceneLayers::Blade, l, l == SceneLayers::Player);
  // A fist is set into a riser, so its plate and spring touch the stairs for as long as it stands, and
  // nothing of it cares: it hurts only the box. (Its reach probe looks for the stairs by mask, not by this.)
  physics.SetLayerCollision(SceneLayers::Fist, SceneLayers::Level, false);
}

void BuildCoinPool(Scene& scene, LevelGenerator& gen, int count) {
  const SoundBank& sounds = SoundBank::Get();
  AudioSource& collectSound = scene.CreateObject("CoinSounds").AddComponent<AudioSource>();
  collectSound.clip = &sounds.coin;
  collectSound.volume = 0.7f;
  for (int i = 0; i < count; ++i) {
    GameObject& coin = scene.CreateObject("Coin" + std::to_string(i));
    coin.SetTag(Tags::Id("coin"));
    coin.SetLayer(SceneLayers::Coin);
    coin.transform().SetLocalScale({kCoinScale, kCoinScale, 1});
    Rigidbody& body = coin.AddComponent<Rigidbody>(BodyType::Kinematic);
    body.angularDamping = 1;
    CircleCollider& c = coin.AddComponent<CircleCollider>();
    c.radius = 0.24f;  // a little over the art: a touch at the rim counts
    c.density = 0;     // the solid part alone gives the mass
    c.SetTrigger(true);
    // The solid part, the art's size, on a layer of its own: only the stairs meet it.
    GameObject& solid = scene.CreateObject("CoinBody", &coin);
    solid.SetLayer(SceneLayers::CoinBody);
    CircleCollider& s = solid.AddComponent<CircleCollider>();
    s.radius = kCoinSolidRadius;
    const float worldRadius = kCoinSolidRadius * kCoinScale;
    s.density = kCoinMass / (std::numbers::pi_v<float> * worldRadius * worldRadius);
    s.friction = 0.4f;
    SpriteRenderer& sprite = coin.AddComponent<SpriteRenderer>();
    sprite.sprite = &GameArt::Coin();
    sprite.sortingOrder = 2;
    Coin& behaviour = coin.AddComponent<Coin>();
    behaviour.body = &body;
    behaviour.collectSource = &collectSound;
    behaviour.throwSource = &coin.AddComponent<AudioSource>();
    behaviour.throwSFX = {&sounds.coinLoss, 0.7f, 1};
    behaviour.coinLayer = SceneLayers::Coin;
    behaviour.playerLalyer = SceneLayers::ThrownCoin;
    behaviour.bounciness = kCoinBounciness;
    behaviour.groundLayers = 1u << SceneLayers::Level;
    coin.SetActive(false);  // free until placed
    gen.coins.push_back(&coin.transform());
  }
}

namespace {

void BuildLevel(Scene& scene, GameSceneHandles& h, const GameTuning& t) {
  GameObject& levelObj = scene.CreateObject("Level");
  levelObj.SetLayer(SceneLayers::Level);
  LevelGenerator& gen = levelObj.AddComponent<LevelGenerator>();
  EdgeCollider& edge = levelObj.AddComponent<EdgeCollider>();
  edge.friction = 0.6f;  // a knocked box slides a little, then rests
  PolylineRenderer& line = levelObj.AddComponent<PolylineRenderer>();
  line.width = GameArt::kStairWidth;
  line.color = GameArt::kStairs;
  line.sortingOrder = 0;
  gen.line = &line;
  gen.lineCol = &edge;
  gen.startLength = t.startLength;
  gen.horizontalLength = t.treads;
  gen.verticalLength = t.risers;
  gen.buildDistance = t.buildDistance;
  gen.boxWidth = t.boxSize.x;
  gen.pitClearance = t.PitClearance();
  gen.coinChance = {30, 45};      // classic, hardcore: a coin on about every third stair
  gen.obstacleChance = {15, 45};  // after the first batch, growing to the cap
  gen.chanceMultiplier = 1;
  // Hardcore mode's obstacles; the generator places them only in that mode.
  gen.enableObstacles = true;
  gen.saw = BuildSawTemplate(scene, t);
  gen.dog = BuildDogTemplate(scene, t);
  gen.spike = BuildSpikeTemplate(scene, t);
  gen.fist = BuildFistTemplate(scene, t);
  gen.tap = BuildTapTemplate(scene, t);
  gen.spider = BuildSpiderTemplates(scene, t);
  h.level = &gen;
  h.staircaseLine = &line;

  BuildCoinPool(scene, gen, kCoinPool);
}

// The head rides on a holder that trails the box; the animator poses the head inside the holder,
// behind the box's body, so "hidden" tucks it into the box. Built before the box: the box hides the
// head when it is created.
Animator& BuildHead(Scene& scene, GameSceneHandles& h, const GameTuning& t) {
  GameObject& holder = scene.CreateObject("HeadHolder");
  holder.transform().SetPosition(t.spawn);
  holder.transform().SetLocalScale({t.boxSize.x, t.boxSize.y, 1});  // the art is drawn for a 1-unit box
  PlayerHead& playerHead = holder.AddComponent<PlayerHead>();
  playerHead.head_holder = &holder.transform();
  playerHead.followSpeed = 18;  // a soft lag that still keeps up with a hop
  h.headHolder = &holder;
  // Between the two, the head leans into a hop while the box rises, and stands up again at its top.
  GameObject& tilt = scene.CreateObject("HeadTilt", &holder);
  FaceVelocity& lean = tilt.AddComponent<FaceVelocity>();
  lean.tiltAmount = 1.5f;  // 12 degrees at take-off
  lean.settleSpeed = 8;    // upright again within a quarter of a second of the rise
  GameObject& head = scene.CreateObject("Head", &tilt);
  SpriteRenderer& headSprite = head.AddComponent<SpriteRenderer>();
  headSprite.sprite = &GameArt::CatHead();
  headSprite.sortingOrder = 8;
  // A spider's hole hides the held box, and the head tucked into it must go with it. No spider's own
  // mask range takes an even order, so only the hole's mask for the held box reaches the head.
  headSprite.maskInteraction = MaskInteraction::VisibleOutsideMask;
  Animator& anim = head.AddComponent<Animator>();
  const int hide = anim.AddParameter("hide"), hideHit = anim.AddParameter("hide_hit"),
            pushed = anim.AddParameter("pushed");
  anim.AddState("pushed", {{0, 0.42f, 0}, 0, {1.2f, 0.75f, 1}}, {{pushed, true}});
  anim.AddState("hidden", {{0, 0.0f, 0}, 0, {1, 1, 1}}, {{hide, true}});
  anim.AddState("half", {{0, 0.5f, 0}, -8, {1, 1, 1}}, {{hideHit, true}});  // eyes just over the rim
  anim.AddState("out", {{0, 0.68f, 0}, 0, {1, 1, 1}});
  anim.transitionSpeed = 18;
  h.headAnimator = &anim;
  return anim;
}

void BuildBox(Scene& scene, GameSceneHandles& h, const GameTuning& t, Animator& headAnimator) {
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
  for (int i = 0; i < 6; ++i) box.AddComponent<AudioSource>();  // the box's six sound channels

  // What the box looks like: a coloured body (PlayerBox colours it), neutral details over it, and the
  // run's coins printed on it. The art is drawn for a 1-unit box, so the visuals carry the box's size.
  GameObject& visual = scene.CreateObject("BoxVisual", &box);
  visual.transform().SetLocalScale({t.boxSize.x, t.boxSize.y, 1});
  GameObject& bodyObj = scene.CreateObject("BoxBody", &visual);
  SpriteRenderer& bodySprite = bodyObj.AddComponent<SpriteRenderer>();
  bodySprite.sprite = &GameArt::BoxBody();
  bodySprite.sortingOrder = 10;
  h.boxBody = &bodySprite;
  GameObject& detail = scene.CreateObject("BoxDetail", &visual);
  SpriteRenderer& detailSprite = detail.AddComponent<SpriteRenderer>();
  detailSprite.sprite = &GameArt::BoxDetail();
  detailSprite.sortingOrder = 11;
  GameObject& coinsHud = scene.CreateObject("CoinsHud", &visual);
  coinsHud.transform().SetLocalPosition({0, -0.12f, 0});
  UICanvas& boxCanvas = coinsHud.AddComponent<UICanvas>();
  boxCanvas.worldSpace = true;
  boxCanvas.referenceResolution = {100, 60};
  boxCanvas.worldScale = 0.01f * t.boxSize.x;  // 100 reference units across the box
  boxCanvas.sortingOrder = kBoxLabelOrder;
  GameObject& coinsLabel = scene.CreateObject("CoinsCount", &coinsHud);
  UIRect& coinsRect = coinsLabel.AddComponent<UIRect>();
  coinsRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  coinsRect.sizeDelta = {0, 0};
  UIText& coinsText = coinsLabel.AddComponent<UIText>();
  coinsText.text = std::to_string(0);
  coinsText.fontSize = 34;
  h.coinsLabel = &coinsText;

  // The stretch part of the box: its visual lags behind at take-off.
  SpringEffect& stretch = box.AddComponent<SpringEffect>();
  stretch.spring = &visual.transform();
  stretch.springOffsets = {0.04f, 0.12f};
  stretch.tension = 2.5f;
  stretch.input = true;

  // The mask before the colours: PlayerBox paints the box on its first frame and the mask, published on
  // its own first frame, captures the painted sprites.
  PlayerMask& mask = box.AddComponent<PlayerMask>();
  mask.coinsHud = &coinsHud;
  mask.playerSprites = {&bodySprite, &detailSprite};
  PlayerBox& colours = box.AddComponent<PlayerBox>();
  colours.boxSprites = {&bodySprite};
  colours.coinsHud = &coinsText;
  colours.color = GameArt::kCardboard;  // the plain box, until the shop dresses it
  PlayerCoins& runCoins = box.AddComponent<PlayerCoins>();
  runCoins.coinsHUD = &coinsText;

  GameObject& hit = scene.CreateObject("HitFX");
  ParticleEffect& sparks = hit.AddComponent<ParticleEffect>();
  sparks.sprite = &GameArt::Dot();
  sparks.startColor = {1, 0.95f, 0.7f, 1};
  sparks.endColor = {1, 0.6f, 0.2f, 0};
  sparks.sortingOrder = 20;

  Player& player = box.AddComponent<Player>();
  player.moveSpeed = t.moveSpeed;
  player.jumpForce = t.jumpForce;
  player.gravityModifier = 1;
  player.headAnimator = &headAnimator;
  player.spring = &stretch;
  player.hit = &hit.transform();
  // The sounds, levelled against the music at its play volume: the hop and the coins over it, the
  // knocks and barks clearly over it, nothing far above.
  const SoundBank& sounds = SoundBank::Get();
  for (const AudioClip& c : sounds.jump0) player.jumpSFX.layer0.push_back({&c, 0.8f, 1});
  player.jumpSFX.layer0.push_back({&sounds.jump0[0], 0.8f, 1.12f});  // a fourth variant, a tone higher
  player.jumpSFX.layer1 = {&sounds.jump1, 0.5f, 1};
  player.jumpSFX.layer2 = {&sounds.jump2, 0.5f, 1};
  player.meowSFX = {&sounds.meow, 0.8f, 1};
  player.hitSFX = {&sounds.bump, 0.8f, 1};
  player.hitBuzzMs = 40;  // a short tick: felt, not an alarm
  player.obstacleSFX = {{&sounds.hit, 0.8f, 1}, {&sounds.bark, 0.8f, 1}, {&sounds.catch_, 0.9f, 1}, {&sounds.splash, 0.7f, 1}};
  player.pushSFX = {&sounds.push, 0.8f, 1};
  player.fallSFX = {&sounds.fall, 0.7f, 1};
  player.hideSFX = {&sounds.rift, 0.6f, 1};

  // After Player: physics-step handlers run in the order they were added, so the edge probes see the
  // box where this step's move left it. Probed before the move, a landing box is judged from where it
  // was a step earlier, in the air beside a tread, and the rift opens on ordinary steps.
  PlayerBounds& bounds = box.AddComponent<PlayerBounds>();
  bounds.boxSize = t.boxSize;
  bounds.ignoreMask = (1u << SceneLayers::Player) | (1u << SceneLayers::Coin) | (1u << SceneLayers::CoinBody);
  bounds.coinsHud = &coinsHud;
  h.player = &box;
}

}  // namespace

GameObject& BuildPlayer(Scene& scene, GameSceneHandles& h, const GameTuning& t) {
  Animator& headAnimator = BuildHead(scene, h, t);
  BuildBox(scene, h, t, headAnimator);
  h.headHolder->GetComponent<PlayerHead>()->player = &h.player->transform();
  return *h.player;
}

PlayerCamera& BuildPlayerCamera(Scene& scene, GameSceneHandles& h, const GameTuning& t) {
  GameObject& camObject = scene.CreateObject("Main Camera");
  Camera& cam = camObject.AddComponent<Camera>();
  cam.orthographicSize = t.viewHalfHeight;
  cam.minHalfWidth = t.viewMinHalfWidth;
  cam.backgroundColor = GameArt::kSky;
  camObject.transform().SetPosition(t.spawn + t.cameraOffset);
  PlayerCamera& follow = camObject.AddComponent<PlayerCamera>();
  follow.player = &h.player->transform();
  follow.offset = t.cameraOffset;
  follow.followSpeed = 6;
  h.camera = &cam;

  // The sun rides with the camera, high on the side the box climbs away from, behind everything; its
  // colour runs from red to yellow and starts over on every beat of the music.
  GameObject& sun = scene.CreateObject("Sun", &camObject);
  sun.transform().SetLocalPosition({-1.4f, 2.9f, -t.cameraOffset.z});
  // Its height a share of the view's: a narrow window shows more sky, and the sun stays above the title.
  ViewAnchor& sunPlace = sun.AddComponent<ViewAnchor>();
  sunPlace.view = &cam;
  sunPlace.viewFraction = {0, 2.9f / t.viewHalfHeight};
  sunPlace.offset = {-1.4f, 0};
  sun.transform().SetLocalScale({0.9f, 0.9f, 1});
  SpriteRenderer& sunSprite = sun.AddComponent<SpriteRenderer>();
  sunSprite.sprite = &GameArt::Sun();
  sunSprite.sortingOrder = -10;
  MusicColor& beatColor = sun.AddComponent<MusicColor>();
  // Red through orange to yellow in a beat of the slower tune (98 bpm), to orange-yellow in the faster.
  beatColor.speed = 0.26f;
  beatColor.saturation = 0.55f;
  beatColor.alpha = 0.9f;
  return follow;
}

TitleCard& BuildTitle(Scene& scene, GameObject& canvas) {
  using namespace MenuWidgets;
  GameObject& title = scene.CreateObject("Title", &canvas);
  UIRect& r = title.AddComponent<UIRect>();
  // Its top a little above the middle: clear of the sun on a portrait screen and of the box on a wide one.
  r.SetAnchors({0.5f, 0.72f}, {0.5f, 0.72f}, {0.5f, 1});
  r.sizeDelta = {560, 150};
  r.SetAnchoredPosition({0, 0});
  UIGroup& group = title.AddComponent<UIGroup>();
  group.interactable = false;
  group.blocksRaycasts = false;  // a tap on the title is a hop
  // The background's colours drift, and jump to a new hue every 5 s, while the music plays.
  GameObject& back = scene.CreateObject("TitleBack", &title);
  Fill(back);
  back.AddComponent<UIImage>().raycastTarget = false;
  ColorBlink& blink = back.AddComponent<ColorBlink>();
  blink.blinkSpeed = 0.05f;
  blink.satutation = 0.45f;
  blink.brightness = 0.45f;
  blink.alpha = 0.85f;
  UIText& name = Label(scene, title, "TitleText", {0, 12}, {560, 90}, "HOLLOWMERE", 64);
  name.raycastTarget = false;
  UIText& hint = Label(scene, title, "TitleHint", {0, 104}, {560, 40}, "TAP TO HOP, HOLD TO HOP HIGHER", 24);
  hint.raycastTarget = false;
  TitleCard& card = title.AddComponent<TitleCard>();
  card.group = &group;
  card.back = &blink;
  return card;
}

void BuildAmbience(Scene& scene, GameSceneHandles& h) {
  const SoundBank& sounds = SoundBank::Get();
  GameObject& music = scene.CreateObject("Ambience");
  AudioSource& source = music.AddComponent<AudioSource>();
  Ambience& ambience = music.AddComponent<Ambience>();
  // The first loop twice, then the two in turn: long enough that neither wears out over a session.
  ambience.loops = {&sounds.musicA, &sounds.musicB};
  ambience.chainLoops = true;
  ambience.volume = 0.5f;
  ambience.menuVolume = 0.2f;  // the menu keeps a quiet tune under it
  ambience.fadeSpeed = 0.5f;
  BeatDetector& beats = music.AddComponent<BeatDetector>();
  beats.source = &source;
  h.ambience = &ambience;
  h.beats = &beats;
}

namespace {

// One of a music switch's two labels, filling its button: the one showing says what a press does next.
GameObject& MusicIcon(Scene& scene, GameObject& button, const char* name, const char* text, float fontSize) {
  GameObject& o = scene.CreateObject(name, &button);
  UIRect& r = o.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  r.sizeDelta = {0, 0};
  UIText& t = o.AddComponent<UIText>();
  t.text = text;
  t.fontSize = fontSize;
  t.raycastTarget = false;
  return o;
}

}  // namespace

void BuildMusicButton(Scene& scene, GameObject& parent, Ambience& ambience, TitleCard* title) {
  // In the menu's top-right corner, across from the run's score and clear of the column.
  GameObject& button = scene.CreateObject("MusicButton", &parent);
  UIRect& r = button.AddComponent<UIRect>();
  r.SetAnchors({1, 1}, {1, 1}, {0.5f, 0.5f});  // pressed, it shrinks towards its middle
  r.sizeDelta = {200, 80};
  r.SetAnchoredPosition({-124, -64});  // 24 from the top and right edges
  button.AddComponent<UIImage>().color = MenuLayout::kCard;
  Ambience* target = &ambience;
  // The switch goes through a music player, which also stills the title's colours with the music.
  MusicPlayer* player = nullptr;
  if (title) {
    player = &button.AddComponent<MusicPlayer>();
    player->titleBack = title->back;
    title->music = player;
  }
  button.AddComponent<UIButton>().onClick = {[] {
                                               if (MenuPanel::instance) MenuPanel::instance->Click();
                                             },
                                             [target, player] {
                                               if (!player) return target->SwitchMusic();
                                               player->SwitchMusic();
                                               player->UpdateIcon(target->play);
                                             }};
  MenuWidgets::PressFeedback(button);
  // The two icons: what a press does next.
  ambience.stopIcon = &MusicIcon(scene, button, "MusicStopIcon", "MUSIC ON", 30);
  ambience.playIcon = &MusicIcon(scene, button, "MusicPlayIcon", "MUSIC OFF", 30);
  if (player) {
    player->stopIcon = ambience.stopIcon;
    player->playIcon = ambience.playIcon;
  }
}

void BuildRunMusicButton(Scene& scene, GameObject& canvas) {
  // In the HUD's top-right corner, across from the score; put away once the run ends (the offers, the
  // menu and its own switch).
  GameObject& holder = scene.CreateObject("RunMusic", &canvas);
  UIRect& hr = holder.AddComponent<UIRect>();
  hr.SetAnchors({1, 1}, {1, 1}, {1, 1});
  hr.sizeDelta = {150, 64};
  hr.SetAnchoredPosition({-24, -24});
  RunMusicSwitch& sw = holder.AddComponent<RunMusicSwitch>();
  GameObject& button = scene.CreateObject("RunMusicButton", &holder);
  UIRect& r = button.AddComponent<UIRect>();
  r.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  r.sizeDelta = {0, 0};
  UIImage& back = button.AddComponent<UIImage>();
  back.color = MenuLayout::kCard;
  back.color.a *= 0.7f;  // a quiet corner over the play
  button.AddComponent<UIButton>().onClick = {[] {
                                               if (MenuPanel::instance) MenuPanel::instance->Click();
                                             },
                                             [&sw] { sw.Switch(); }};
  MenuWidgets::PressFeedback(button);
  sw.button = &button;
  sw.onIcon = &MusicIcon(scene, button, "RunMusicOnIcon", "MUSIC ON", 24);
  sw.offIcon = &MusicIcon(scene, button, "RunMusicOffIcon", "MUSIC OFF", 24);
}

GameSceneHandles BuildGameScene(Scene& scene) {
  const GameTuning& t = GameTuning::Default();
  GameSceneHandles h;
  scene.SetBuilder([](Scene& s) { BuildGameScene(s); });
  scene.clock().fixedDeltaTime = t.physicsStep;
  auto physics = std::make_unique<PhysicsWorld>(scene, Vec2{0, -t.gravity});
  h.physics = physics.get();
  scene.OwnSystem(std::move(physics));
  DefineSceneLayers(scene, *h.physics);

  // First, so pointer events reach the UI before the frame handlers read them; then the tap flags,
  // sampled before the box's frame step so a touch acts in the same frame.
  // It runs while the game is paused under an ad break too, for the break's skip button.
  scene.CreateObject("EventSystem").AddComponent<UIEventSystem>().runsWhilePaused = true;
  scene.CreateObject("PlayerInput").AddComponent<PlayerInput>();

  BuildLevel(scene, h, t);
  Transform& box = BuildPlayer(scene, h, t).transform();
  h.level->player = &box;

  GameObject& follower = scene.CreateObject("Spring");
  Spring& spring = follower.AddComponent<Spring>();
  spring.player = &box;
  spring.springPos = {0, -t.boxSize.y / 2, 0};
  spring.springOffset = 0.3f;
  spring.springSpeed = 6;

  BuildPlayerCamera(scene, h, t);

  // HUD: a portrait canvas with the score in the top-left corner, the end-of-run menu over it, the cover
  // that hides a restart, and the quit dialog over everything.
  GameObject& canvasObject = scene.CreateObject("Canvas");
  h.hud = &canvasObject.AddComponent<UICanvas>();
  h.hud->minSizes = {MenuLayout::kRoomBelowCorners, MenuLayout::kRoomBesideCorners};
  BuildWaterOverlay(scene, canvasObject);  // first, so the score reads over the water
  GameObject& score = scene.CreateObject("Score", &canvasObject);
  UIRect& scoreRect = score.AddComponent<UIRect>();
  scoreRect.SetAnchors({0, 1}, {0, 1}, {0, 1});
  scoreRect.sizeDelta = {320, 140};
  scoreRect.SetAnchoredPosition({30, -30});
  UIText& scoreText = score.AddComponent<UIText>();
  scoreText.text = std::to_string(0);
  scoreText.fontSize = 72;
  scoreText.alignment = TextAlign::UpperLeft;
  UIOutline& outline = score.AddComponent<UIOutline>();
  outline.effectColor = {0, 0, 0, 0.6f};
  outline.effectDistance = {2, -2};
  ScoreFX& pulse = score.AddComponent<ScoreFX>();
  pulse.thisT = &score.transform();
  pulse.scaleSpeed = 6;
  h.scoreLabel = &scoreText;

  TitleCard& title = BuildTitle(scene, canvasObject);
  MenuHandles menus;
  BuildMenu(scene, canvasObject, menus);
  h.ads = &BuildAdOffers(scene, canvasObject);  // over the frozen run, like the menu
  // Over the menu's panel, which keeps every press to itself even while it is hidden; it is put away
  // whenever the run is not on.
  BuildRunMusicButton(scene, canvasObject);

  GameObject& cover = scene.CreateObject("FadeCover", &canvasObject);
  UIRect& coverRect = cover.AddComponent<UIRect>();
  coverRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  coverRect.sizeDelta = {0, 0};
  UIImage& coverImage = cover.AddComponent<UIImage>();
  coverImage.color = GameArt::kSky;
  UIGroup& coverGroup = cover.AddComponent<UIGroup>();
  coverGroup.interactable = false;
  coverGroup.blocksRaycasts = false;  // the cover never swallows a touch
  FadeOut& fade = cover.AddComponent<FadeOut>();
  fade.canvasGroup = &coverGroup;
  fade.speed = 4;
  BuildShareDialog(scene, canvasObject);
  BuildQuitDialog(scene, canvasObject, menus);
  BuildAdBreak(scene, canvasObject);  // over everything, the quit dialog too
  h.menu = menus.menu;
  h.modHud = menus.modHud;
  h.quitMenu = menus.quitMenu;

  GameObject& managers = scene.CreateObject("GameManager");
  GameManager& gm = managers.AddComponent<GameManager>();
  gm.gameSpeed = 1;   // real time; the game's pace comes from its tuning, not the clock
  gm.frameRate = 60;  // smooth on phones that can, and the pace the desktop app keeps
  gm.adRange = {3, 6};
  gm.player = &box;
  gm.scoreHUD = &scoreText;
  gm.scoreFX = &pulse;
  gm.loadFade = &fade;
  h.gameManager = &gm;
  BuildServices(scene);
  BuildAmbience(scene, h);
  BuildMusicButton(scene, h.menu->gameObject(), *h.ambience, &title);
  if (GhostBox::track) BuildGhost(scene, canvasObject, t);
  return h;
}

}  // namespace hm
