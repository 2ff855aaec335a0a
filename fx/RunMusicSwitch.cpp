/*
 * Hands a press to the music player or, without one, straight to Ambience, and polls the game and
 * music state in Update, so nothing has to notify it.
 */
#include "fx/RunMusicSwitch.h"

#include "flow/GameManager.h"
#include "fx/Ambience.h"
#include "fx/MusicPlayer.h"
#include "platform/GameObject.h"

namespace hm {

void RunMusicSwitch::Switch() {
  // As the menu's switch: through the music player, which also stills the title's colours with it.
  if (MusicPlayer* player = MusicPlayer::instance) {
    player->SwitchMusic();
    if (Ambience::instance) player->UpdateIcon(Ambience::instance->play);
  } else if (Ambience::instance) {
    Ambience::instance->SwitchMusic();
  }
}

void RunMusicSwitch::Update() {
  const GameManager* gm = GameManager::instance;
  // Without a GameManager this counts as play, so the button shows.
  const bool play = !gm || (!gm->gameOver && !gm->menu);
  if (button && button->activeSelf() != play) button->SetActive(play);
  // No Ambience reads as music off, which shows offIcon.
  const bool on = Ambience::instance && Ambience::instance->play;
  if (onIcon && onIcon->activeSelf() != on) onIcon->SetActive(on);
  if (offIcon && offIcon->activeSelf() == on) offIcon->SetActive(!on);
}

// A Ref field added to the class needs its own line here.
void RunMusicSwitch::RemapReferences(const CloneMap& map) {
  button.Remap(map);
  onIcon.Remap(map);
  offIcon.Remap(map);
}

}  // namespace hm
