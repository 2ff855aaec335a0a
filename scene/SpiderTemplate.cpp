#include <string>

#include "fx/GameArt.h"
#include "fx/LookAt2D.h"
#include "fx/SpiderArt.h"
#include "obstacles/Spider.h"
#include "obstacles/SpiderTrigger.h"
#include "obstacles/SpiderVisuals.h"
#include "obstacles/SpiderWeb.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/DistanceJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "player/LayerSwitch.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {

namespace {

// What sets one breed apart.
struct SpiderBreed {
  const char* name;
  int look;  // SpiderArt breed
  MinMax pointsCount;
  float attackSpeed;
  Length stopTime, speed, liftSpeed;
};

// A small dark one that roams quickly and pounces fast, and a big rusty one that takes its time. Few
// stops and long rests: the top of the thread, in the hole, comes round often and lasts long enough to
// slip under with a hop or two.
constexpr SpiderBreed kBreeds[] = {
    {"SpiderQuick", 0, {1, 3}, 10, {1.0f, 2.0f}, {0.9f, 1.6f}, {0.5f, 0.8f}},
    {"SpiderSlow", 1, {0, 2}, 7, {1.4f, 2.6f}, {0.5f, 0.9f}, {0.35f, 0.6f}},
};

// The opening's centre sits a little below the anchor: a box held at the top of the thread (0.25 below
// the anchor, half a unit tall) and the spider round it are then wholly inside.
constexpr float kHoleDrop = 0.15f;
constexpr int kHoleOrder = -3;     // under the spike rows' mask range (-2, -1] and the stairs (0)
constexpr int kBubbleOrder = 30;   // over the box and the sparks

// A speech bubble beside the spider, to its right so it stays clear of the hole; starts hidden.
GameObject& Bubble(Scene& scene, GameObject& parent, const char* name, const char* phrase, float fontSize) {
  GameObject& bubble = scene.CreateObject(name, &parent);
  bubble.transform().SetLocalPosition({1.0f, 0.35f, 0});
  UICanvas& canvas = bubble.AddComponent<UICanvas>();
  canvas.worldSpace = true;
  canvas.referenceResolution = {240, 90};
  canvas.worldScale = 0.0055f;  // 1.32 x 0.5 world units
  canvas.sortingOrder = kBubbleOrder;
  GameObject& back = scene.CreateObject("Back", &bubble);
  UIRect& backRect = back.AddComponent<UIRect>();
  backRect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
  backRect.sizeDelta = {0, 0};
  back.AddComponent<UIImage>().sprite = &SpiderArt::Bubble();
  GameObject& label = scene.CreateObject("Text", &bubble);
  UIRect& labelRect = label.AddComponent<UIRect>();
  labelRect.SetAnchors({0, 0.2f}, {1, 1}, {0.5f, 0.5f});
  labelRect.sizeDelta = {-16, 0};
  UIText& text = label.AddComponent<UIText>();
  text.text = phrase;
  text.fontSize = fontSize;
  text.color = SpiderArt::kBubbleInk;
  bubble.SetActive(false);
  return bubble;
}

GameObject& BuildSpider(Scene& scene, const SpiderBreed& breed, const GameTuning& t) {
  GameObject& root = scene.CreateObject(breed.name, &scene.TemplateRoot());
  Spider& spider = root.AddComponent<Spider>();
  spider.thisT = &root.transform();
  spider.width = 2 * SpiderArt::kOpeningRadii.x;
  spider.ignoreMask = ~(1u << SceneLayers::Level);  // the probe looks for the staircase only
  spider.pointsCount = breed.pointsCount;
  spider.attackSpeed = breed.attackSpeed;
  spider.stopTime = breed.stopTime;
  spider.speed = breed.speed;
  spider.liftSpeed = breed.liftSpeed;
  spider.groundOffset = 0.35f;
  spider.checkRadius = 0.1f;
  spider.holdSize = t.boxSize;
  spider.adChance = 15;
  spider.dialogueChance = 50;
  spider.minDialogueOffset = 0.15f;

  // The thread's fixed end: a body for the joint to hold on to, so each copy hangs from its own anchor.
  GameObject& anchor = scene.CreateObject("Anchor", &root);
  Rigidbody& anchorBody = anchor.AddComponent<Rigidbody>(BodyType::Kinematic);

  // The hole, a crack in the sky: drawn behind the stairs (and the spikes' rows and the box in the rift),
  // so a staircase passing in front of it never disappears. With the two masks of its opening.
  GameObject& hole = scene.CreateObject("Hole", &root);
  hole.transform().SetLocalPosition({0, -kHoleDrop, 0});
  SpriteRenderer& holeSprite = hole.AddComponent<SpriteRenderer>();
  holeSprite.sprite = &SpiderArt::Hole();
  holeSprite.sortingOrder = kHoleOrder;
  // Hides the spider inside: its range holds only the spider's own order (SpiderVisuals sets it).
  SpriteMask& spiderMask = hole.AddComponent<SpriteMask>();
  spiderMask.sprite = &SpiderArt::HoleMask();
  spiderMask.customRange = true;
  // Hides the held box inside. The box is drawn at its own orders then (10 and 11), which no spider's
  // range holds, so this mask takes every order: while it is on, it clips whatever is drawn only
  // outside masks, and that is the held box and the spider, both of which belong in the hole.
  GameObject& boxMaskObj = scene.CreateObject("BoxMask", &hole);
  SpriteMask& boxMask = boxMaskObj.AddComponent<SpriteMask>();
  boxMask.sprite = &SpiderArt::HoleMask();
  boxMask.customRange = false;
  boxMask.SetEnabled(false);
  GameObject& crack = scene.CreateObject("CrackStart", &root);
  crack.transform().SetLocalPosition({0, -kHoleDrop - SpiderArt::kOpeningRadii.y, 0});
  GameObject& mark = scene.CreateObject("VideoMark", &hole);
  mark.transform().SetLocalPosition({0.62f, 0.42f, 0});
  SpriteRenderer& markSprite = mark.AddComponent<SpriteRenderer>();
  markSprite.sprite = &SpiderArt::VideoMark();
  markSprite.sortingOrder = 3;
  markSprite.SetEnabled(false);  // only on a video spider

  // The spider itself, hanging at the top of its thread until it starts.
  GameObject& body = scene.CreateObject("Body", &root);
  body.transform().SetLocalPosition({0, -0.25f, 0});
  Rigidbody& rb = body.AddComponent<Rigidbody>(BodyType::Dynamic);
  rb.freezeRotation = true;
  rb.linearDamping = 1.5f;  // the swing after a catch dies down within a second or so
  rb.sleepingAllowed = false;
  // A body without shapes has no mass and never moves: a small sensor gives it one, touching nothing.
  CircleCollider& heft = body.AddComponent<CircleCollider>();
  heft.radius = 0.15f;
  heft.SetTrigger(true);
  DistanceJoint& joint = body.AddComponent<DistanceJoint>();
  joint.connectedBody = &anchorBody;
  joint.autoConfigureDistance = false;
  joint.SetDistance(0.25f);
  // Drawn on a child that hangs along the thread: its top faces the anchor, so a swing after a catch
  // tilts the spider with its thread (the body itself never turns).
  GameObject& lookObj = scene.CreateObject("Look", &body);
  LookAt2D& hang = lookObj.AddComponent<LookAt2D>();
  hang.thisT = &lookObj.transform();
  hang.target = &anchor.transform();
  SpriteRenderer& look = lookObj.AddComponent<SpriteRenderer>();
  look.sprite = &SpiderArt::Idle(breed.look);
  look.maskInteraction = MaskInteraction::VisibleOutsideMask;
  SpiderVisuals& visuals = body.AddComponent<SpiderVisuals>();
  visuals.render = &look;
  visuals.mask = &spiderMask;
  visuals.spider = &spider;
  visuals.idle = &SpiderArt::Idle(breed.look);
  visuals.attack = &SpiderArt::Attack(breed.look);

  spider.spiderT = &body.transform();
  spider.spiderBody = &rb;
  spider.joint = &joint;
  spider.crackStart = &crack.transform();
  spider.adIcon = &markSprite;
  spider.catchDialogues = &Bubble(scene, body, "CatchBubble", "Gotcha!", 34);
  spider.eatDialogue = &Bubble(scene, body, "EatBubble", "Yum!", 34);
  spider.adDialogue = &Bubble(scene, body, "AdBubble", "Watch to escape!", 24);

  PolylineRenderer& thread = root.AddComponent<PolylineRenderer>();
  thread.width = 0.02f;
  thread.color = SpiderArt::kThread;
  thread.sortingOrder = 4;  // over the hole, under the spider
  SpiderWeb& web = root.AddComponent<SpiderWeb>();
  web.web = &thread;
  web.thisT = &root.transform();
  web.spiderT = &body.transform();
  web.topOffset = {0, 0, 0};
  web.botOffset = {0, 0.1f, 0};

  // The column below the hole: the box staying in it sets the spider off.
  GameObject& area = scene.CreateObject("Trigger", &root);
  area.SetLayer(SceneLayers::Obstacle);
  area.SetTag(Tags::Id("obstacle"));
  area.transform().SetLocalPosition({0, -2.0f, 0});
  BoxCollider& column = area.AddComponent<BoxCollider>();
  column.SetSize({0.5f, 2.6f});
  column.SetTrigger(true);
  area.AddComponent<LayerSwitch>();  // in the rift the box is out of its reach
  SpiderTrigger& trigger = area.AddComponent<SpiderTrigger>();
  trigger.thisT = &body.transform();
  trigger.playerMask = &boxMask;
  trigger.spider = &spider;
  return root;
}

}  // namespace

Obstacle BuildSpiderTemplates(Scene& scene, const GameTuning& t) {
  Obstacle record;
  for (const SpiderBreed& breed : kBreeds) record.obj.push_back(&BuildSpider(scene, breed, t).transform());
  record.offset = SpiderArt::kOpeningRadii.x;
  return record;
}

}  // namespace hm
