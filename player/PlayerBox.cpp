#include "player/PlayerBox.h"

#include "platform/render/SpriteRenderer.h"
#include "player/PlayerMask.h"

namespace hm {

PlayerBox* PlayerBox::instance = nullptr;

void PlayerBox::OnEnable() { instance = this; }

void PlayerBox::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerBox::SetColor(Rgba color) {
  for (auto& s : boxSprites)
    if (s) s->color = color;
  if (PlayerMask::instance) PlayerMask::instance->LoadSorting();
}

}  // namespace hm
