#include "flow/GameManager.h"

#include "core/PrefKeys.h"
#include "platform/Prefs.h"
#include "platform/Time.h"

namespace hm {

GameManager* GameManager::instance = nullptr;
float GameManager::gameMode = 0;
int GameManager::spriteIndex = 5;

void GameManager::Awake() {
  instance = this;
  LoadMode();
}

void GameManager::Start() {
  Application::SetTargetFrameRate(frameRate);
  if (player) spawnPos_ = player->position();
  range_ = adRange.min;
}

void GameManager::Update() {
  Time::SetTimeScale(gameSpeed);
  scoreKey_ = gameMode == 0 ? PrefKeys::best1 : PrefKeys::best2;
}

void GameManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void GameManager::LoadMode() {
  Prefs& prefs = Prefs::Current();
  modeUnlocked_ = prefs.HasKey(PrefKeys::hardmode) && prefs.GetInt(PrefKeys::hardmode) == 1;
}

void GameManager::UnlockHardkMode() {
  modeUnlocked_ = true;
  Prefs::Current().SetInt(PrefKeys::hardmode, 1);
}

}  // namespace hm
