// The game's name over the start of the first run: it fades away once the run scores or ends, and is not
// seen again until the game starts afresh. Taps go through it to the box. On its first frame it has the
// music player show the music's state (the title's colours stand still while the music is off).
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class ColorBlink;
class UIGroup;
class MusicPlayer;

class TitleCard : public Behaviour<TitleCard> {
 public:
  Ref<UIGroup> group;
  /// The background whose colours drift while the music plays.
  Ref<ColorBlink> back;
  Ref<MusicPlayer> music;
  /// Opacity lost per second once it leaves.
  float fadeSpeed = 2;

  void Update() override;
  void RemapReferences(const CloneMap& map) override;
  bool leaving() const { return leaving_; }

 private:
  bool synced_ = false;
  bool leaving_ = false;
};

}  // namespace hm
