/*
 * Looks both layer names up once, then applies the matching index every frame.
 */
#include "player/LayerSwitch.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "player/Player.h"

namespace hm {

void LayerSwitch::Start() {
  default_ = scene().layers().NameToLayer(defaultLayer);
  rift_ = scene().layers().NameToLayer(riftLayer);
}

void LayerSwitch::Update() {
  const bool inRift = Player::instance && Player::instance->InRift();
  const int layer = inRift ? rift_ : default_;
  // A negative index is skipped, so the object keeps its current layer.
  if (layer >= 0) gameObject().SetLayer(layer);
}

}  // namespace hm
