/*
 * Runs the video offers that follow a run. Each request goes through Show, which counts it as
 * waiting and routes the result to a member callback; the callback then applies the reward or
 * opens the menu. Declining the continue offer can lead on to the coin offer, while accepting it
 * brings the player back after a delay. Busy and ContinueComing derive their answers from the
 * dialogs, the waiting count and the pending Invoke, so there is no separate state to keep in
 * step.
 */
#include "services/AdsController.h"

#include <string>

#include "flow/GameManager.h"
#include "platform/Random.h"
#include "platform/ui/UIText.h"
#include "player/Player.h"
#include "shop/PlayerCoins.h"
#include "shop/Shop.h"

namespace hm {

void AdsController::OnEnable() { instance = this; }

void AdsController::OnDestroy() {
  // Clears the pointer only if it is still this object, so a controller enabled later keeps its
  // place.
  if (instance == this) instance = nullptr;
}

void AdsController::Show(std::string_view placement, void (AdsController::*then)(AdResult)) {
  // The result may come after a reload has destroyed this controller: then nobody is told.
  Ref<AdsController> self(this);
  ++waiting_;
  AdService::Current().Show(placement, [self, then](AdResult result) {
    if (AdsController* c = self.get()) {
      // Lowered before the callback runs, so Busy no longer counts this video there, and a
      // callback could start another.
      --c->waiting_;
      (c->*then)(result);
    }
  });
}

// ---- The continue offer ----

void AdsController::DrawContinueDialogue() {
  if (continueDialogue) continueDialogue->SetActive(true);
}

void AdsController::HideContinueDialogue() {
  if (continueDialogue) continueDialogue->SetActive(false);
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  if (gm->CoinAdInRange()) DrawCoinsDialogue();
  else gm->ShowMenu();
}

void AdsController::CountinueAd() { Show(kRewarded, &AdsController::ContinueCallback); }

void AdsController::ContinueCallback(AdResult /*result*/) {
  // Whatever the video reported, the player gets the continue.
  if (continueDialogue) continueDialogue->SetActive(false);
  if (GameManager::instance) GameManager::instance->newRecordAd = false;
  // During this delay the dialog is closed and no result is awaited; only the pending Invoke keeps
  // Busy and ContinueComing true.
  Invoke(&AdsController::Continue, kContinueDelay);
}

void AdsController::Continue() {
  if (Player::instance) Player::instance->Continue();
  // The continue is spent here, not when the video is requested. With an amount of 1,
  // OutOfContinues turns true after the first one.
  ++continues.count;
  if (GameManager::instance) GameManager::instance->gameOver = false;
}

// ---- The coin-bonus offer ----

void AdsController::DrawCoinsDialogue() {
  const GameManager* gm = GameManager::instance;
  const int score = gm ? gm->GetScore() : 0;
  // Beating the best score with at least 31 points gives 10. Otherwise, if the random values
  // spread evenly over 0 to 1, 4 comes up in about 42% of offers, 3 in 40% and 5 in 18%.
  if (score > 30 && score > (gm ? gm->BestScore() : 0)) {
    coinsMultiplier_ = 10;
  } else if (Random::Value() < 0.6f) {
    coinsMultiplier_ = Random::Value() > 0.7f ? 5 : 4;
  } else {
    coinsMultiplier_ = 3;
  }
  const int runCoins = PlayerCoins::instance ? PlayerCoins::instance->CoinsCount() : 0;
  if (coinsInfo) coinsInfo->text = "Watch video to get X" + std::to_string(coinsMultiplier_) + " Bonus?";
  // With 12 coins and a multiplier of 4 this reads "+48".
  if (coinsBonus) coinsBonus->text = "+" + std::to_string(runCoins * coinsMultiplier_);
  if (coinsDialogue) coinsDialogue->SetActive(true);
}

void AdsController::HideCoinsDialogue(bool menu) {
  if (coinsDialogue) coinsDialogue->SetActive(false);
  if (menu && GameManager::instance) GameManager::instance->ShowMenu();
}

void AdsController::DoubleCoinsAd() { Show(kRewarded, &AdsController::DoubleCoinsCallback); }

void AdsController::DoubleCoinsCallback(AdResult /*result*/) {
  // Whatever the video reported, the coins are multiplied; the menu then counts them into the balance.
  if (GameManager::instance) GameManager::instance->newRecordAd = false;
  // Uses the multiplier drawn for the dialog, so it must not be redrawn while the video runs.
  if (PlayerCoins::instance) PlayerCoins::instance->IncreaseCoins(coinsMultiplier_);
  HideCoinsDialogue(true);
}

// ---- The shop's box and the extra video ----

void AdsController::ExtraBoxAd() { Show(kRewarded, &AdsController::ExtraBoxCallback); }

void AdsController::ExtraBoxCallback(AdResult result) {
  if (result == AdResult::Finished && Shop::instance) Shop::instance->UnlockBox();
}

void AdsController::ExtraAd() {
  AdService& ads = AdService::Current();
  if (ads.IsReady(kVideo)) {
    Show(kVideo, &AdsController::ExtraAdCallback);
  } else if (ads.IsReady(kRewarded)) {
    Show(kRewarded, &AdsController::ExtraAdCallback);
  } else if (GameManager::instance) {
    GameManager::instance->ShowMenu();
  }
}

void AdsController::ExtraAdCallback(AdResult /*result*/) {
  if (GameManager::instance) GameManager::instance->ShowMenu();
}

bool AdsController::Busy() const {
  return waiting_ > 0 || (continueDialogue && continueDialogue->activeSelf()) ||
         (coinsDialogue && coinsDialogue->activeSelf()) || IsInvoking(&AdsController::Continue);
}

bool AdsController::ContinueComing() const {
  return (continueDialogue && continueDialogue->activeSelf()) || IsInvoking(&AdsController::Continue);
}

bool AdsController::AdReady() const { return AdService::Current().IsReady(kRewarded); }

bool AdsController::SpiderAdReady() const {
  AdService& ads = AdService::Current();
  return ads.IsReady(kRewarded) || ads.IsReady(kVideo);
}

}  // namespace hm
