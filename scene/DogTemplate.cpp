#include <string>

#include "fx/DogArt.h"
#include "obstacles/BarkEffect.h"
#include "obstacles/Dog.h"
#include "obstacles/Dogie.h"
#include "obstacles/HideAfter.h"
#include "obstacles/MobDialogue.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"
#include "player/LayerSwitch.h"
#include "player/SpringEffect.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {
namespace {

// Sorting orders: the dog behind the box (a box knocked onto it covers it), the bark and the bubble over
// everything on the stairs.
constexpr int kLegsOrder = 3, kDogOrder = 4, kBarkOrder = 14, kBubbleOrder = 15, kBubbleTextOrder = 16;
// Room the generator keeps between a dog and a tap or spider placed after it: the dog's half width and
// the drips' or thread's reach beside it.
constexpr float kClearance = 0.3f;
constexpr const char* kPhrases[] = {"Woof!", "My step!", "Stay.", "Bad cat!", "Sit!", "Mine!"};

// What both dogs share: a dynamic body that gravity brings down, never turning, on the Obstacle layer
// (switching to Player in the rift), tagged "obstacle" so the box's own cast never stands on it as ground.
GameObject& DogBody(Scene& scene, const char* name) {
  GameObject& dog = scene.CreateObject(name, &scene.TemplateRoot());
  dog.SetTag(Tags::Id("obstacle"));
  dog.SetLayer(SceneLayers::Obstacle);
  Rigidbody& body = dog.AddComponent<Rigidbody>(BodyType::Dynamic);
  body.freezeRotation = true;
  BoxCollider& col = dog.AddComponent<BoxCollider>();
  col.SetSize(DogArt::kBodySize);
  col.friction = 0.2f;  // slides off the box rather than clinging to its edge
  // A mass of 1: the hop impulses are then the take-off speeds.
  col.density = 1 / (DogArt::kBodySize.x * DogArt::kBodySize.y);
  dog.AddComponent<LayerSwitch>();
  return dog;
}

// The bark: a fan of three lines from the mouth. Its own object is the pivot; it must be active when the
// dog is copied, so that it records its scale and hides before the first bark.
BarkEffect& BuildBark(Scene& scene, GameObject& dog) {
  GameObject& fx = scene.CreateObject("Bark", &dog);
  fx.transform().SetLocalPosition({DogArt::kMouth.x, DogArt::kMouth.y, 0});
  BarkEffect& bark = fx.AddComponent<BarkEffect>();
  bark.fxPivot = &fx.transform();
  bark.fadeDelay = 0.2f;
  bark.fadeSpeed = 8;
  bark.extraScale = {0.5f, 0.5f, 0};
  bark.scaleSpeed = 3;
  for (float angle : {-32.0f, 0.0f, 32.0f}) {
    GameObject& line = scene.CreateObject("BarkLine", &fx);
    line.transform().SetLocalRotation(angle);
    SpriteRenderer& sprite = line.AddComponent<SpriteRenderer>();
    sprite.sprite = &DogArt::BarkLine();
    sprite.sortingOrder = kBarkOrder;
    bark.lines.push_back(&sprite);
  }
  return bark;
}

// The pup's speech bubble, above its head: one phrase per appearance, gone again after 1.5 s.
GameObject& BuildBubble(Scene& scene, GameObject& dog) {
  GameObject& bubble = scene.CreateObject("Bubble", &dog);
  bubble.transform().SetLocalPosition({0.12f, 0.46f, 0});
  SpriteRenderer& back = bubble.AddComponent<SpriteRenderer>();
  back.sprite = &DogArt::Bubble();
  back.sortingOrder = kBubbleOrder;
  MobDialogue& talk = bubble.AddComponent<MobDialogue>();
  HideAfter& hide = bubble.AddComponent<HideAfter>();
  hide.seconds = 1.5f;
  constexpr float kWorldScale = 0.005f;  // world units per reference unit
  for (const char* text : kPhrases) {
    GameObject& phrase = scene.CreateObject("Phrase", &bubble);
    UICanvas& canvas = phrase.AddComponent<UICanvas>();
    canvas.worldSpace = true;
    canvas.referenceResolution = DogArt::kBubbleSize / kWorldScale;
    canvas.worldScale = kWorldScale;
    canvas.sortingOrder = kBubbleTextOrder;
    GameObject& label = scene.CreateObject("PhraseText", &phrase);
    UIRect& rect = label.AddComponent<UIRect>();
    rect.SetAnchors({0, 0}, {1, 1}, {0.5f, 0.5f});
    rect.sizeDelta = {0, 0};
    UIText& t = label.AddComponent<UIText>();
    t.text = text;
    t.fontSize = 30;
    t.color = DogArt::kBubbleText;
    phrase.SetActive(false);  // MobDialogue switches one on
    talk.phrases.push_back(&phrase);
    hide.alsoHide.push_back(&phrase);
  }
  bubble.SetActive(false);
  return bubble;
}

// Hops and ground times shared by both: a take-off speed of 3.6 to 5.2 (hops 0.33 to 0.69 high under
// the scene's gravity) keeps the dog in the air for more than the 0.35 s its collider is off when it
// jumps through the box, so it never drops through its step; 1 to 2.2 s on the ground between hops is
// about a tread's walk of the box, so the gap has to be timed.
template <class D>
void TuneHops(D& d) {
  d.forceMin = 3.6f;
  d.forceMax = 5.2f;
  d.delayMin = 1.0f;
  d.delayMax = 2.2f;
  d.delayOffset = 0.15f;
  d.width = DogArt::kBodySize.x;
  d.height = DogArt::kBodySize.y;
}

GameObject& BuildPup(Scene& scene) {
  GameObject& dog = DogBody(scene, "DogieTemplate");
  GameObject& legs = scene.CreateObject("Legs", &dog);
  SpriteRenderer& legsSprite = legs.AddComponent<SpriteRenderer>();
  legsSprite.sprite = &DogArt::PupLegs();
  legsSprite.sortingOrder = kLegsOrder;
  GameObject& bodyObj = scene.CreateObject("Body", &dog);
  SpriteRenderer& bodySprite = bodyObj.AddComponent<SpriteRenderer>();
  bodySprite.sprite = &DogArt::PupBody();
  bodySprite.sortingOrder = kDogOrder;
  // The legs stay on the ground for a moment as the pup takes off: they stretch, then catch up.
  SpringEffect& stretch = dog.AddComponent<SpringEffect>();
  stretch.spring = &legs.transform();
  stretch.springOffsets = {0, 0.08f};
  stretch.tension = 1.2f;
  Dogie& d = dog.AddComponent<Dogie>();
  TuneHops(d);
  d.barkEffect = &BuildBark(scene, dog);
  d.spring = &stretch;
  d.dominate = false;
  d.dialogueChance = 25;
  d.dialogue = &BuildBubble(scene, dog);
  return dog;
}

GameObject& BuildBrownDog(Scene& scene) {
  GameObject& dog = DogBody(scene, "DogTemplate");
  GameObject& visual = scene.CreateObject("Visual", &dog);
  SpriteRenderer& sprite = visual.AddComponent<SpriteRenderer>();
  sprite.sprite = &DogArt::DogIdle();
  sprite.sortingOrder = kDogOrder;
  Dog& d = dog.AddComponent<Dog>();
  TuneHops(d);
  d.render = &sprite;
  d.idle = &DogArt::DogIdle();
  d.bark = &DogArt::DogBark();
  d.barkEffect = &BuildBark(scene, dog);
  return dog;
}

}  // namespace

// Both variants, the springy pup first (the generator copies obj[0]): its stretching legs show a hop
// coming, and its bubble says when it has taken a step. The brown dog follows as obj[1].
Obstacle BuildDogTemplate(Scene& scene, const GameTuning&) {
  GameObject& pup = BuildPup(scene);
  GameObject& brown = BuildBrownDog(scene);
  return Obstacle{{&pup.transform(), &brown.transform()}, kClearance};
}

}  // namespace hm
