#include "player/PlayerBox.h"

#include "core/Core.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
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
  if (coinsHud) coinsHud->color = Core::Invert(color);
  if (PlayerMask::instance) PlayerMask::instance->LoadSorting();
}

}  // namespace hm
