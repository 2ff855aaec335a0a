/*
 * Publishes the live player through a static pointer, passes switch requests on to Ambience, and
 * shows a given music state on the icons and title background.
 */
#include "fx/MusicPlayer.h"

#include "fx/Ambience.h"
#include "fx/ColorBlink.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace hm {

MusicPlayer* MusicPlayer::instance = nullptr;

void MusicPlayer::Awake() { instance = this; }

void MusicPlayer::OnDestroy() {
  // Another player's Awake may have taken the pointer since; destroying this one must leave that
  // newer instance registered.
  if (instance == this) instance = nullptr;
}

void MusicPlayer::SwitchMusic() {
  if (Ambience::instance) Ambience::instance->SwitchMusic();
}

void MusicPlayer::UpdateIcon(bool music_state) {
  if (titleBack) titleBack->enable = music_state;
  if (stopIcon) stopIcon->SetActive(music_state);
  if (playIcon) playIcon->SetActive(!music_state);
}

void MusicPlayer::RemapReferences(const CloneMap& map) {
  playIcon.Remap(map);
  stopIcon.Remap(map);
  titleBack.Remap(map);
}

}  // namespace hm
