#include "player/PlayerBox.h"

#include "core/Core.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "player/PlayerMask.h"

namespace hm {

PlayerBox* PlayerBox::instance = nullptr;

void PlayerBox::OnEnable() { instance = this; }

// Until something paints the box, the mask has no orders or colours to work with: no rift look, no
// raised box after a hit.
void PlayerBox::Start() { SetColor(color); }

void PlayerBox::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerBox::SetColor(Rgba paint) {
  color = paint;
  for (auto& s : boxSprites)
    if (s) s->color = paint;
  if (coinsHud) coinsHud->color = Core::LabelColor(paint);
  if (PlayerMask::instance) PlayerMask::instance->LoadSorting();
}

}  // namespace hm
