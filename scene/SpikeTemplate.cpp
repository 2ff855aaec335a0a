#include "fx/SpikeArt.h"
#include "obstacles/Spike.h"
#include "platform/Scene.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "player/LayerSwitch.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {

// The spike stands on a tread, its row of teeth out for about a second, then hidden for a little longer:
// long enough to hop onto the step and off again while it is in. It rises quickly but visibly, and
// each spike starts at a random point of its cycle, so two in a row are not in step.
Obstacle BuildSpikeTemplate(Scene& scene, const GameTuning&) {
  GameObject& root = scene.CreateObject("Spike", &scene.TemplateRoot());
  root.SetLayer(SceneLayers::Obstacle);
  // The body the blade's collider rides on: its reports reach the Spike on this object.
  root.AddComponent<Rigidbody>(BodyType::Kinematic);
  SpriteMask& slot = root.AddComponent<SpriteMask>();
  slot.sprite = &SpikeArt::Slot();
  slot.customRange = true;  // only the rows: the box and everything else draw unmasked
  slot.backSortingOrder = SpikeArt::kRowOrder - 1;
  slot.frontSortingOrder = SpikeArt::kRowOrder;

  // The groove on the tread, over the staircase line: a hidden spike's place shows, so the box can be
  // timed past it instead of meeting it by surprise.
  GameObject& groove = scene.CreateObject("Groove", &root);
  SpriteRenderer& grooveSprite = groove.AddComponent<SpriteRenderer>();
  grooveSprite.sprite = &SpikeArt::Groove();
  grooveSprite.sortingOrder = 1;

  GameObject& blade = scene.CreateObject("Blade", &root);
  blade.SetTag(Tags::Id("obstacle"));  // never ground for the box's own cast
  blade.SetLayer(SceneLayers::Obstacle);
  BoxCollider& zone = blade.AddComponent<BoxCollider>();
  zone.size = {SpikeArt::kWidth - 0.04f, SpikeArt::kHeight - 0.05f};  // the tips are a little forgiving
  zone.offset = {0, zone.size.y / 2};
  blade.AddComponent<LayerSwitch>();
  SpriteRenderer& row = blade.AddComponent<SpriteRenderer>();
  row.sprite = &SpikeArt::Row();
  row.sortingOrder = SpikeArt::kRowOrder;  // behind the tread line it comes out of
  row.maskInteraction = MaskInteraction::VisibleInsideMask;

  Spike& s = root.AddComponent<Spike>();
  s.width = SpikeArt::kWidth;
  s.randomStart = true;
  s.spikeZone = &zone;
  s.spike = &blade.transform();
  s.hideOffset = {0, -(SpikeArt::kHeight + 0.04f), 0};  // tips just under the tread line
  s.spikeSpeed = 1.6f;                                   // out in about 0.15 s
  s.drawDelay = {1.1f, 1.8f};
  s.hideDelay = {0.7f, 1.2f};
  return Obstacle{{&root.transform()}, SpikeArt::kWidth / 2};
}

}  // namespace hm
