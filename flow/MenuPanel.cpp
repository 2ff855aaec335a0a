#include "flow/MenuPanel.h"

#include <string>

#include "core/Core.h"
#include "core/PrefKeys.h"
#include "flow/DayChoice.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/Prefs.h"
#include "platform/Time.h"
#include "platform/services/DaySeeds.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIText.h"
#include "services/Services.h"
#include "services/ShareManager.h"
#include "shop/PlayerCoins.h"
#include "shop/Shop.h"

namespace hm {

MenuPanel* MenuPanel::instance = nullptr;

namespace {

// A zero shows as "--", so a run that scored 0 looks like no score at all; 12 gives "12".
std::string Figure(int value) { return value == 0 ? std::string("--") : std::to_string(value); }

// Without a shop both checks are false, so the menu skips the loading and painting states and can
// still offer play.
bool ShopLoading() { return Shop::instance && Shop::instance->isLoading; }
bool ShopPainting() { return Shop::instance && Shop::instance->isPainting; }

}  // namespace

void MenuPanel::Awake() {
  instance = this;
  if (hint) hint->SetActive(false);
}

void MenuPanel::OnDestroy() {
  // Clears the pointer only while it is still this panel's, so another panel that has since set it
  // in Awake stays reachable.
  if (instance == this) instance = nullptr;
}

void MenuPanel::Start() {
  BonusPopup();  // sees the scene's bestScore: the stored ones are not loaded yet
  UpdateScores(0, 0, true);
}

void MenuPanel::Update() {
  GameManager* gm = GameManager::instance;
  if (!gm || !panelCanvas || !contentCanvas || !shopCanvas) return;
  const float d = drawSpeed;
  const float dt = Time::deltaTime();
  if (gm->menu) {
    // Each frame covers a share of the remaining distance, so the thresholds below, not a full 1,
    // start the next stages. At the default speed and a delta of 1/30 s, the backdrop gains a
    // sixth of the rest per frame and passes 0.95 on the 17th; the content gains a quarter (0.25,
    // 0.44, 0.58) and passes 0.55 on its third.
    panelCanvas->alpha = Mathf::Lerp(panelCanvas->alpha, 1.0f, d * dt);
    if (panelCanvas->alpha > 0.95f) contentCanvas->alpha = Mathf::Lerp(contentCanvas->alpha, 1.0f, d * 1.5f * dt);
    if (contentCanvas->alpha <= 0.55f) return;
    if (hint && !hint->activeSelf()) {
      hint->SetActive(true);
      panelCanvas->interactable = true;
      contentCanvas->interactable = true;
      contentCanvas->blocksRaycasts = true;
      CreditRunCoins();
      BonusPopup();
    }
    if (ShopLoading()) {
      // The return below matters: the code after it would bring the shop and the play button back
      // in the same frame.
      EnableShop(false);
      if (playBtn) playBtn->SetActive(false);
      shopCanvas->alpha = 0;
      if (shopLoading) shopLoading->alpha = Mathf::PingPong(Time::unscaledTime(), 1.0f);
      return;
    }
    if (shopLoading) shopLoading->alpha = Mathf::Lerp(shopLoading->alpha, 0.0f, d * 2);
    // While a box is being painted the shop takes no input and the play button is hidden, yet the
    // carousel keeps fading in.
    const bool painting = ShopPainting();
    EnableShop(!painting);
    // A locked hardcore mode shows its lock instead of the play button.
    if (playBtn)
      playBtn->SetActive(!painting && !(bonusWindow && bonusWindow->activeSelf()) && ModHud::ModePlayable());
    shopCanvas->alpha = Mathf::Lerp(shopCanvas->alpha, 1.0f, d * 1.5f * dt);
  } else if (hint && hint->activeSelf()) {
    // The first frame after a restart: the menu vanishes at once; only its appearance is faded.
    hint->SetActive(false);
    panelCanvas->interactable = false;
    contentCanvas->interactable = false;
    contentCanvas->blocksRaycasts = false;
    EnableShop(false);
    // Back to 0, so that the next menu passes through both thresholds again.
    panelCanvas->alpha = 0;
    contentCanvas->alpha = 0;
    shopCanvas->alpha = 0;
  }
}

// Adds the run's whole count, so a second call in the same menu would pay it twice; the `hint`
// check in Update prevents that.
void MenuPanel::CreditRunCoins() {
  ++coinCredits_;
  if (Shop::instance && PlayerCoins::instance) Shop::instance->IncreaseCoinsAmount(PlayerCoins::instance->CoinsCount());
}

void MenuPanel::UpdateScores(int current_score, int best_score, bool newMode) {
  if (newMode) {
    if (scoreText) scoreText->text = " SCORE:\n--";
    bestScore = Prefs::Current().GetInt(GameManager::gameMode == 0 ? PrefKeys::best1 : PrefKeys::best2);
    if (bestScoreText) bestScoreText->text = " BEST:\n" + Figure(bestScore);
    return;
  }
  if (scoreText) scoreText->text = " SCORE:\n" + Figure(current_score);
  bestScore = best_score;
  if (bestScoreText) bestScoreText->text = " BEST:\n" + Figure(best_score);
  // Every finished run's score goes to the mode's leaderboard, a new best or not; a run of the day's
  // staircase to the day's board instead.
  if (Services::instance) {
    const std::string board = Services::instance->LeaderboardOf(GameManager::gameMode);
    const uint64_t seed = GameManager::instance ? GameManager::instance->runSeed() : 0;
    Services::instance->ReportScore(current_score, DayChoice::BoardOfRun(seed, GameManager::gameMode, current_score, board));
  }
}

void MenuPanel::SwitchMode(int switchDirection) {
  // A step past either end wraps: 1 + 1 = 2 becomes 0, and 0 - 1 = -1 becomes 1.
  float mode = GameManager::gameMode + static_cast<float>(switchDirection);
  if (mode > 1) mode = 0;
  if (mode < 0) mode = 1;
  GameManager::gameMode = mode;
  // Must precede BonusPopup, which would otherwise test the best of the mode just left.
  UpdateScores(0, 0, true);
  BonusPopup();
}

void MenuPanel::BonusPopup() {
  GameManager* gm = GameManager::instance;
  // Only a classic best earns the hardcore mode: a hardcore best can exist while it is locked (a run the
  // command line forced), and showing it must not unlock the mode.
  if (!gm || gm->ModeUnlocked() || GameManager::gameMode != 0 || bestScore < 100) return;
  if (bonusWindow) bonusWindow->SetActive(true);
  gm->UnlockHardkMode();
}

void MenuPanel::CloseBonus() {
  if (bonusWindow) bonusWindow->SetActive(false);
}

void MenuPanel::DrawShareCats() {
  // The key's presence decides, not the value stored under it.
  if (!Prefs::Current().HasKey(PrefKeys::best2)) return;
  EnableRate();
  EnableShare();
}

void MenuPanel::EnableShop(bool enabled) {
  if (!shopCanvas) return;
  shopCanvas->interactable = enabled;
  shopCanvas->blocksRaycasts = enabled;
}

void MenuPanel::Restart() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->menu || !ModHud::ModePlayable()) return;
  DaySeeds::Shared().Disarm();  // play is an ordinary run, whatever was pressed before it
  gm->RequestRestart();
}

void MenuPanel::Click() {
  if (source && clickSFX) Core::PlaySound(*source, clickSFX);
}

void MenuPanel::Rate() {
  if (marketURL.empty()) {
    Log::Write("Rate: no store page configured");
    return;
  }
  Application::OpenURL(marketURL);
}

void MenuPanel::LeaderBoard() {
  if (Services::instance) Services::instance->ShowLeaderboard();
}

// The menu's share button offers the game's promotional picture.
void MenuPanel::Share() {
  if (ShareManager::instance) ShareManager::instance->ShareLink();
}

void MenuPanel::EnableRate() {
  if (rateBtn) rateBtn->SetActive(true);
}

void MenuPanel::EnableShare() {
  if (shareBtn) shareBtn->SetActive(true);
}

}  // namespace hm
