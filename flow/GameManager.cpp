#include "flow/GameManager.h"

#include <algorithm>
#include <string>

#include "core/PrefKeys.h"
#include "flow/FadeOut.h"
#include "flow/MenuPanel.h"
#include "flow/ScoreFX.h"
#include "level/LevelGenerator.h"
#include "obstacles/WaterEffect.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/RunSettings.h"
#include "platform/services/ServiceCalls.h"
#include "platform/Time.h"
#include "platform/services/AdService.h"
#include "platform/services/RunSeeds.h"
#include "platform/ui/UIText.h"
#include "services/Services.h"
#include "services/ShareManager.h"
#include "player/Player.h"
#include "player/PlayerInput.h"
#include "services/AdsController.h"
#include "shop/PlayerCoins.h"
#include "shop/Shop.h"

namespace hm {

GameManager* GameManager::instance = nullptr;
float GameManager::gameMode = 0;
int GameManager::spriteIndex = 5;

namespace {
/// A balance this high gets no coin-bonus offer.
constexpr int kCoinAdBalanceLimit = 1500;
}  // namespace

void GameManager::Awake() {
  instance = this;
  spriteIndex = 5;  // a reloaded scene starts afresh
  ChooseScoreKey();  // a run that ends before the first frame still has somewhere to keep its best
  LoadMode();
}

void GameManager::Start() {
  Application::SetTargetFrameRate(frameRate);
  if (player) spawnPos_ = player->position();
  range_ = adRange.min;
}

void GameManager::Update() {
  Time::SetTimeScale(gameSpeed);
  ChooseScoreKey();
}

void GameManager::IncreaseScore() {
  ++score_;
  UpdateScore();
  // Exactly 100: each mode's achievement is reported once per run.
  if (score_ == 100 && Services::instance) {
    Services& s = *Services::instance;
    if (gameMode == 0) s.UnlockAchivement(s.classic100Achievement);
    if (gameMode == 1) s.UnlockAchivement(s.hardcore100Achievement);
  }
}

void GameManager::UpdateScore() {
  if (scoreFX) scoreFX->ScaleUp({0.35f, 0.35f, 0.35f});
  if (scoreHUD) scoreHUD->text = std::to_string(score_);
}

void GameManager::ResetScore() {
  score_ = 0;
  UpdateScore();
}

void GameManager::GameOver(bool skipShare) {
  // A run that a video spider or tap has already taken to the menu (without raising gameOver) does not
  // end a second time when the box's own death timer comes due.
  if (menu) return;
  gameOver = true;
  // Kept at once: whatever follows (the share offer, a video) may be the last the app sees of this run.
  StoreBest();
  if (!skipShare && OfferShare()) return;
  // The offers of a rewarded video, when one is ready.
  if (AdsController* ads = AdsController::instance; ads && AdService::Current().IsReady(AdsController::kRewarded)) {
    if (gameMode == 0 && !ads->OutOfContinues() && score_ >= continumScore && Random::Value() * 100 < continueChance_) {
      ads->DrawContinueDialogue();
      return;
    }
    if (CoinAdInRange()) {
      ads->DrawCoinsDialogue();
      return;
    }
  }
  ShowMenu();
}

bool GameManager::OfferShare() {
  // A new hardcore record over the best the menu showed before the run; the share flow comes back
  // through GameOver(true).
  if (gameMode != 1 || score_ < 31 || !MenuPanel::instance || score_ <= MenuPanel::instance->bestScore ||
      !ShareManager::instance)
    return false;
  ShareManager::CaptureRecord();
  ShareManager::instance->DrawShareDialogue();
  return true;
}

bool GameManager::CoinAdInRange() {
  if (!PlayerCoins::instance || PlayerCoins::instance->CoinsCount() < adCoins) return false;
  if (Shop::instance && Shop::instance->CoinsAmount() >= kCoinAdBalanceLimit) return false;
  return Random::Value() * 100 < adCoinsChance;
}

void GameManager::ShowMenu() {
  // The extra video calls this again when it ends: the run's scores are shown and reported once.
  if (!scoresShown_) {
    scoresShown_ = true;
    UpdateScores();
  }
  if (newRecordAd) {
    newRecordAd = false;
    // The first classic hundred while the hardcore mode is still locked: the extra video, which opens the
    // menu again when it ends (this call then finds the flag down).
    if (gameMode == 0 && score_ >= 100 && !modeUnlocked_ && AdsController::instance) {
      AdsController::instance->ExtraAd();
      return;
    }
  }
  menu = true;
}

void GameManager::ChooseScoreKey() { scoreKey_ = gameMode == 0 ? PrefKeys::best1 : PrefKeys::best2; }

void GameManager::StoreBest() {
  ChooseScoreKey();
  Prefs& prefs = Prefs::Current();
  if (!prefs.HasKey(scoreKey_) || prefs.GetInt(scoreKey_) < score_) prefs.SetInt(scoreKey_, score_);
}

void GameManager::UpdateScores() {
  // The mode is a plain static that others write: the run just ended was played in the mode of now.
  ChooseScoreKey();
  Prefs& prefs = Prefs::Current();
  bestScore_ = prefs.HasKey(scoreKey_) ? std::max(prefs.GetInt(scoreKey_), score_) : score_;
  if (MenuPanel::instance) MenuPanel::instance->UpdateScores(score_, bestScore_, false);
  prefs.SetInt(scoreKey_, bestScore_);  // written even when unchanged
}

void GameManager::Restart() {
  const uint64_t hi = Random::Next();
  uint64_t seed = (hi << 32 | Random::Next()) & RunSettings::kMaxSeed;
  // A seed the services hold for a run of this mode (a score server's ticket) stands in for the drawn one.
  if (RunSeeds* seeds = RunSeeds::Installed())
    if (std::optional<uint64_t> held = seeds->TakeSeed(gameMode)) seed = *held;
  RestartWithSeed(seed);
}

void GameManager::RequestRestart() {
  if (restartAsked_) return;
  restartAsked_ = true;
  ServiceCalls::Post([] {
    GameManager* gm = instance;
    if (!gm || !gm->restartAsked_) return;
    gm->restartAsked_ = false;
    if (gm->menu) gm->Restart();
  });
}

void GameManager::RestoreCounters(int games, float coinsChance, float continueChance, int continueScore) {
  gamesCount = games;
  adCoinsChance = coinsChance;
  continueChance_ = continueChance;
  continumScore = continueScore;
}

void GameManager::RestartWithSeed(uint64_t runSeed) {
  runSeed_ = runSeed;
  ++restarts_;
  restartAsked_ = false;
  Random::Seed(runSeed);
  // The engine's world as a fresh scene's would be: the contacts, bodies and tree of the runs before
  // would otherwise steer how this one's knocks and tumbles come out.
  if (Scene::HasCurrent())
    if (PhysicsWorld* world = PhysicsWorld::Of(Scene::Current())) world->RebuildNextFrame();
  spriteIndex = 5;
  if (loadFade) loadFade->Fade(0.25f);
  if (WaterEffect::instance) WaterEffect::instance->ResetWater();
  // The box first: the new level frees the coins it finds behind the box, and the old run may have
  // ended far to the right of where the new one starts.
  if (Player::instance) Player::instance->Respawn(spawnPos_, true);
  if (LevelGenerator::instance) LevelGenerator::instance->RebuildLevel();
  if (MenuPanel::instance) continumScore = std::clamp(MenuPanel::instance->bestScore / 3, 55, 10000);
  if (extraAds && gameMode == 1 && score_ > 10) ++gamesCount;
  UpdateGamesCount();
  score_ = 0;
  UpdateScore();
  if (PlayerCoins::instance) PlayerCoins::instance->ResetCoins();
  if (AdsController::instance) AdsController::instance->continues.count = 0;
  gameOver = false;
  menu = false;
  newRecordAd = true;
  scoresShown_ = false;
}

void GameManager::UpdateGamesCount() {
  if (score_ > 10) ++gamesCount;
  const float runCoins = PlayerCoins::instance ? static_cast<float>(PlayerCoins::instance->CoinsCount()) : 0.0f;
  adCoinsChance = Mathf::Clamp(runCoins + (static_cast<float>(gamesCount) * 0.5f + 50), 20.0f, 100.0f);
  continueChance_ = Mathf::Clamp(static_cast<float>(gamesCount), 0.0f, 100.0f);
}

void GameManager::RandomizeAdRange() { range_ = Random::Range(adRange.min, adRange.max + 1); }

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
