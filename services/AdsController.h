// The rewarded videos of the game: the continue offer after a classic run, the coin-bonus offer, the
// unlock of a shop box and the extra video before some menus. It owns the two offer dialogs and the
// run's continues; the game manager decides which offer opens. Every video goes through the installed
// ad service, whose result arrives on the main thread between frames.
#pragma once

#include <string_view>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"
#include "platform/services/AdService.h"
#include "services/Continues.h"

namespace hm {

class UIText;

class AdsController : public Behaviour<AdsController> {
 public:
  /// Published when the component is enabled.
  static inline AdsController* instance = nullptr;
  /// The placement of every rewarded use.
  static constexpr std::string_view kRewarded = "rewardedVideo";
  /// The placement preferred for the extra video.
  static constexpr std::string_view kVideo = "video";
  /// Scaled seconds from a continue video's end to the box being back in the run.
  static constexpr float kContinueDelay = 0.85f;

  Continues continues;
  Ref<GameObject> continueDialogue;
  Ref<GameObject> coinsDialogue;
  /// The coin offer's question and its amount.
  Ref<UIText> coinsInfo;
  Ref<UIText> coinsBonus;

  void OnEnable() override;
  void OnDestroy() override;

  bool OutOfContinues() const { return continues.amount == continues.count; }

  // The continue offer.
  void DrawContinueDialogue();
  /// Its decline button: the coin offer when it is in range, otherwise the menu.
  void HideContinueDialogue();
  /// Its watch button.
  void CountinueAd();
  void ContinueCallback(AdResult result);
  /// Puts the box back into the run.
  void Continue();

  // The coin-bonus offer.
  /// Picks the multiplier, fills the texts and shows the offer.
  void DrawCoinsDialogue();
  void HideCoinsDialogue(bool menu);
  /// Its watch button.
  void DoubleCoinsAd();
  void DoubleCoinsCallback(AdResult result);
  int coinsMultiplier() const { return coinsMultiplier_; }

  /// The shop's unlock button: only a finished video unlocks the centred box.
  void ExtraBoxAd();
  void ExtraBoxCallback(AdResult result);

  /// The extra video, without reward; the menu opens when it ends, or at once when none is ready.
  virtual void ExtraAd();
  void ExtraAdCallback(AdResult result);

  /// A rewarded video can be shown now (the shop's unlock button).
  bool AdReady() const;
  /// A rewarded video, or else an interstitial one, can be shown now: the condition of a video tap and a
  /// video spider.
  virtual bool SpiderAdReady() const;

  /// An ending still on its way to the menu or back into the run: an offer open, a video whose result has
  /// not come, or a continue about to put the box back.
  bool Busy() const;
  /// The run may still go on: the continue offer is open (its video playing, maybe) or a continue is about
  /// to put the box back. Nothing else after a run's end changes its score.
  bool ContinueComing() const;

  /// Whether a controller exists and has a video ready.
  static bool VideoReady() { return instance && instance->SpiderAdReady(); }

 private:
  /// Shows `placement`; the result comes back to `then` on this controller while it still exists.
  void Show(std::string_view placement, void (AdsController::*then)(AdResult));

  int coinsMultiplier_ = 3;
  int waiting_ = 0;  // videos shown whose result has not come yet
};

}  // namespace hm
