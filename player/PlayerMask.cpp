/*
 * Switches the box's sprites between looks by rewriting their sorting order, colour and mask mode.
 * LoadSorting has to run first: it records the resting values by sprite index, and the other
 * methods apply or restore them. Until then the recorded lists are empty, so the order and colour
 * changes do nothing.
 */
#include "player/PlayerMask.h"

#include "platform/GameObject.h"
#include "platform/render/SpriteRenderer.h"

namespace hm {

PlayerMask* PlayerMask::instance = nullptr;

void PlayerMask::Start() { instance = this; }

void PlayerMask::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// Call it with the sprites at rest: a capture made in the rift would make black the colour to
// restore.
void PlayerMask::LoadSorting() {
  const size_t n = playerSprites.size();
  initOrder_.assign(n, 0);
  targetOrder_.assign(n, 0);
  riftOrder_.assign(n, 0);
  initColors_.assign(n, Rgba{});
  for (size_t i = 0; i < n; ++i) {
    if (!playerSprites[i]) continue;
    initOrder_[i] = playerSprites[i]->sortingOrder;
    // A sprite resting at 5 goes to 1005 in play and to -5 in the rift.
    targetOrder_[i] = initOrder_[i] + 1000;  // in front of everything in normal play
    riftOrder_[i] = initOrder_[i] - 10;      // behind the stairs in the rift
    initColors_[i] = playerSprites[i]->color;
  }
}

void PlayerMask::IncreaseLayer() {
  for (size_t i = 0; i < playerSprites.size() && i < targetOrder_.size(); ++i)
    if (playerSprites[i]) playerSprites[i]->sortingOrder = targetOrder_[i];
}

void PlayerMask::DecreaseLayer() {
  for (size_t i = 0; i < playerSprites.size() && i < initOrder_.size(); ++i)
    if (playerSprites[i]) playerSprites[i]->sortingOrder = initOrder_[i];
}

void PlayerMask::EnableMask(bool enable) {
  if (coinsHud) coinsHud->SetActive(!enable);
  if (enable)
    DecreaseLayer();
  else
    IncreaseLayer();
  for (auto& s : playerSprites)
    if (s) s->maskInteraction = enable ? MaskInteraction::VisibleOutsideMask : MaskInteraction::None;
}

void PlayerMask::Rift(bool enable) {
  for (size_t i = 0; i < playerSprites.size() && i < initOrder_.size(); ++i) {
    if (!playerSprites[i]) continue;
    // Leaving the rift gives back the resting order, not the raised one.
    playerSprites[i]->sortingOrder = enable ? riftOrder_[i] : initOrder_[i];
    playerSprites[i]->color = enable ? Rgba{0, 0, 0, 1} : initColors_[i];
  }
}

}  // namespace hm
