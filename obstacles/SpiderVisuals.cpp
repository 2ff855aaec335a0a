/*
 * Gives each spider its own sorting order and picks its sprite by whether it holds the box.
 */
#include "obstacles/SpiderVisuals.h"

#include "flow/GameManager.h"
#include "obstacles/Spider.h"
#include "platform/Scene.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {

void SpiderVisuals::RemapReferences(const CloneMap& map) {
  render.Remap(map);
  mask.Remap(map);
  spider.Remap(map);
}

void SpiderVisuals::Start() {
  // The mask's range (index - 1, index] holds this spider's order only.
  const int index = GameManager::spriteIndex;
  if (render) render->sortingOrder = index;
  if (mask) {
    mask->frontSortingOrder = index;
    mask->backSortingOrder = index - 1;
  }
  // Steps by two: a spider at 10 masks (9, 10] and the next, at 12, masks (11, 12], so the ranges
  // never touch.
  GameManager::spriteIndex += 2;
}

void SpiderVisuals::Update() {
  if (!spider || !render) return;
  render->sprite = spider->Attacked() ? attack : idle;
}

}  // namespace hm
