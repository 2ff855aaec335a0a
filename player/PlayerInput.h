// The one-touch input: the primary pointer button as three flags, sampled once per frame. While the quit
// dialog is up the flags keep the values of the last sampled frame.
#pragma once

#include "platform/Component.h"

namespace hm {

class PlayerInput : public Behaviour<PlayerInput> {
 public:
  /// The button went down during this frame.
  static bool onTap;
  /// The button is held during this frame.
  static bool pressed;
  /// The button came up during this frame.
  static bool onRelease;
  /// The quit dialog's open flag, once the dialog publishes it; null counts as closed.
  static const bool* quitDialogOpen;
  /// The quit dialog is up: taps do not reach the game, and the flags keep their last values.
  static bool DialogOpen() { return quitDialogOpen && *quitDialogOpen; }

  void Update() override;
  void OnDestroy() override;
};

}  // namespace hm
