#include "flow/TitleCard.h"

#include <algorithm>

#include "flow/GameManager.h"
#include "fx/Ambience.h"
#include "fx/ColorBlink.h"
#include "fx/MusicPlayer.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/ui/UIGroup.h"

namespace hm {

void TitleCard::Update() {
  // After every first-frame handler, so the music has read its stored switch.
  if (!synced_) {
    synced_ = true;
    if (music && Ambience::instance) music->UpdateIcon(Ambience::instance->play);
  }
  if (!leaving_) {
    const GameManager* gm = GameManager::instance;
    if (!gm || (gm->GetScore() == 0 && !gm->gameOver)) return;
    leaving_ = true;
  }
  if (group) group->alpha = std::max(0.0f, group->alpha - fadeSpeed * scene().clock().unscaledDeltaTime);
  // Gone for good: its colours stop drawing from the game's random source.
  if (!group || group->alpha == 0) scene().Destroy(gameObject());
}

void TitleCard::RemapReferences(const CloneMap& map) {
  group.Remap(map);
  back.Remap(map);
  music.Remap(map);
}

}  // namespace hm
