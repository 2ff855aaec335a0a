#include "flow/ModHud.h"

#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "platform/Prefs.h"
#include "platform/ui/UIText.h"

namespace hm {

std::optional<float> ModHud::forcedMode;

float ModHud::LoadMode() {
  if (forcedMode) return *forcedMode;
  const Prefs& prefs = Prefs::Current();
  // Only the two modes exist; anything else stored reads as classic.
  if (prefs.GetFloat(PrefKeys::mode) != 1) return 0;
  const bool unlocked = prefs.HasKey(PrefKeys::hardmode) && prefs.GetInt(PrefKeys::hardmode) == 1;
  return unlocked ? 1.0f : 0.0f;
}

void ModHud::OnEnable() { GameManager::gameMode = LoadMode(); }

void ModHud::Start() { UpdateMode(); }

void ModHud::SwitchMode(int direction) {
  // A mode the command line chose holds for the whole process, and the player's stored choice stays.
  if (forcedMode) return;
  if (MenuPanel::instance) MenuPanel::instance->SwitchMode(direction);
  Prefs::Current().SetFloat(PrefKeys::mode, GameManager::gameMode);
  UpdateMode();
}

bool ModHud::ModePlayable() {
  // A forced mode opens only itself: forcing 0 leaves a locked hardcore mode locked.
  if (GameManager::gameMode == 0 || (forcedMode && *forcedMode == GameManager::gameMode)) return true;
  return GameManager::instance && GameManager::instance->ModeUnlocked();
}

void ModHud::UpdateMode() {
  const bool classic = GameManager::gameMode == 0;
  const bool playable = ModePlayable();
  if (modText) modText->text = classic ? "CLASSIC MODE" : "HARDCORE MODE";
  if (lockedHint) lockedHint->SetActive(!playable);
  if (playHint) playHint->SetEnabled(playable);
  if (colorize && modText) modText->color = classic ? classicColor : hardcoreColor;
}

}  // namespace hm
