// The menu's mode selector: shows the selected mode ("CLASSIC MODE" / "HARDCORE MODE"), the lock hint
// while a locked hardcore mode is selected and the play hint for a playable one, and loads and stores
// the selected mode under "mode".
#pragma once

#include <optional>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class UIText;

class ModHud : public Behaviour<ModHud> {
 public:
  /// The mode this process plays in instead of the stored one (a command line's --mode), if any: every
  /// scene load starts in it, and it may be played even while it is locked (a bot, a test, a picture).
  static std::optional<float> forcedMode;

  /// The mode's name.
  Ref<UIText> modText;
  /// Enabled only for a playable mode.
  Ref<UIText> playHint;
  Rgba classicColor{0, 1, 0, 1};
  Rgba hardcoreColor{1, 0, 0, 1};
  /// Colour `modText` by mode; off, it keeps the scene's colour.
  bool colorize = false;
  /// Shown while the hardcore mode is selected but locked.
  Ref<GameObject> lockedHint;

  /// Loads the mode into GameManager::gameMode: at scene load, before the level is first built.
  void OnEnable() override;
  void Start() override;

  /// The selector's buttons, +1 or -1: switch, store under "mode", refresh; nothing while a mode is forced.
  void SwitchMode(int direction);
  void UpdateMode();

  /// The mode to start in: the forced one, else the stored one. A stored hardcore mode that is still
  /// locked (chosen in the menu, never earned) starts in classic: a locked mode is not played.
  static float LoadMode();
  /// The selected mode may be played: classic, hardcore once unlocked, or the mode forced on the process.
  static bool ModePlayable();
};

}  // namespace hm
