// The title's music switch: forwards to Ambience and stops the title background's colour cycling with
// the music.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class ColorBlink;

class MusicPlayer : public Behaviour<MusicPlayer> {
 public:
  static MusicPlayer* instance;
  Ref<GameObject> playIcon;
  Ref<GameObject> stopIcon;
  Ref<ColorBlink> titleBack;

  void SwitchMusic();
  void UpdateIcon(bool music_state);

  void Awake() override;
  void OnDestroy() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace hm
