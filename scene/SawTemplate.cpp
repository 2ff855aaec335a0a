#include "fx/GameArt.h"
#include "fx/SawArt.h"
#include "fx/SawTrack.h"
#include "obstacles/Saw.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/CircleCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/LayerSwitch.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {

// The saw rides the staircase line between two or three of its corners. It moves slowly enough that a
// box hopping at 2.2 units/s can read it from a step away; it turns back at its ends rather than looping,
// so it never cuts across a step. Its pauses are long: a box knocked down beside one end of its track
// needs about 1.5 s to come to rest and get its head out before it can hop away, and with shorter
// pauses the saw came back first, knocking it again for ever (bot soaks locked up so).
Obstacle BuildSawTemplate(Scene& scene, const GameTuning&) {
  GameObject& saw = scene.CreateObject("Saw", &scene.TemplateRoot());
  saw.SetTag(Tags::Id("obstacle"));  // never ground for the box's own cast
  saw.SetLayer(SceneLayers::Blade);
  saw.AddComponent<Rigidbody>(BodyType::Kinematic);  // moved by the game, met by the box's query
  CircleCollider& body = saw.AddComponent<CircleCollider>();
  body.radius = SawArt::kBodyRadius;  // the disc: the teeth's tips are a little forgiving
  // A sensor: a knocked box lying or wedged against a solid blade rocked on it and was hit again at every
  // rock for ever; through a sensor it falls to the stairs and is hit once per pass.
  body.SetTrigger(true);
  Saw& s = saw.AddComponent<Saw>();
  s.startPoint = 0;
  s.stopDelay = {1.2f, 1.8f};
  s.speed = {0.7f, 1.1f};
  s.spinSpeed = 9;         // ~540 degrees per second at 60 frames per second
  s.spinAcceleration = 4;  // winds down over about half a second at a stop
  s.Randomize = false;
  s.Loop = false;
  LayerSwitch& layers = saw.AddComponent<LayerSwitch>();
  layers.defaultLayer = "Blade";
  layers.riftLayer = "Player";

  PolylineRenderer& track = saw.AddComponent<PolylineRenderer>();
  track.width = SawArt::kTrackWidth;
  track.color = SawArt::kTrack;
  track.sortingOrder = 1;  // over the stairs, under coins and the blade
  saw.AddComponent<SawTrack>();
  SpriteRenderer& blade = saw.AddComponent<SpriteRenderer>();
  blade.sprite = &SawArt::Blade();
  blade.sortingOrder = 3;
  return Obstacle{{&saw.transform()}, SawArt::kToothRadius};
}

}  // namespace hm
