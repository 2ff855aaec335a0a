// The music switch of the run itself, in the HUD's corner: the same switch as the menu's (it goes through
// Ambience), shown during play and put away once the run ends (the offers, then the menu with its own
// switch). Its icons follow
// the music's state whichever switch changed it. Like every press, a press on it is also a tap for the
// box: the UI never takes a tap away from the game, so what a run does never depends on the screen's
// layout.
#pragma once

#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class RunMusicSwitch : public Behaviour<RunMusicSwitch> {
 public:
  /// The button, shown only during play.
  Ref<GameObject> button;
  /// Shown while music is on / off.
  Ref<GameObject> onIcon;
  Ref<GameObject> offIcon;

  /// The button's press.
  void Switch();

  void Update() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace hm
