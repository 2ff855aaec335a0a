// The singleton that owns the run: game speed and frame rate, the game mode, the score, the end of a run
// (which opens the end-of-run menu) and the restart in place.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class FadeOut;
class ScoreFX;
class UIText;

class GameManager : public Behaviour<GameManager> {
 public:
  static GameManager* instance;
  /// 0 = classic, 1 = hardcore. Loaded from the preference store by the mode selector.
  static float gameMode;
  /// The next free sorting order for spider visuals (two per spider); back to 5 at every restart.
  static int spriteIndex;

  /// Written into the global time scale every frame; also the divisor of Core's unscaled clocks.
  float gameSpeed = 1;
  /// The frame rate asked of the platform on the first frame.
  int frameRate = 30;
  /// The player's box; its position on the first frame becomes the spawn position.
  Ref<Transform> player;
  /// Shows the score during a run.
  Ref<UIText> scoreHUD;
  /// The score label's pulse.
  Ref<ScoreFX> scoreFX;
  /// The run has ended.
  bool gameOver = false;
  /// The end-of-run menu is showing.
  bool menu = false;
  /// When set, a hardcore run of more than 10 points counts twice in `gamesCount`.
  bool extraAds = true;
  /// Bounds of the ad interval `range`.
  IntRange adRange;
  /// Full-screen cover played at every restart.
  Ref<FadeOut> loadFade;
  /// Games counted since the app started; more games, more offers.
  int gamesCount = 0;
  /// Percent chance of the coin-bonus offer: recomputed at every restart from the ended run's coins and
  /// `gamesCount`, within [20, 100].
  float adCoinsChance = 20;
  /// The least score for the continue offer; recomputed at every restart from the menu's best.
  int continumScore = 15;
  /// The least coins collected in a run for the coin-bonus offer.
  int adCoins = 10;
  /// Allows the extra video before the menu: set at every restart and when the share offer is cancelled,
  /// cleared by the first ShowMenu of an ending and by the continue and coin-bonus videos.
  bool newRecordAd = true;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// One point more (a landing on a new step).
  void IncreaseScore();
  /// Refreshes the HUD and pulses the label.
  void UpdateScore();
  void ResetScore();
  int GetScore() const { return score_; }
  int BestScore() const { return bestScore_; }
  /// Ends the run and picks what follows.
  void GameOver(bool skipShare);
  /// Stores the best score and opens the end-of-run menu (after the extra video, where one is due).
  void ShowMenu();
  /// Whether to offer the coin bonus: enough coins in the run, a balance under 1500, and chance.
  bool CoinAdInRange();
  /// Best-score bookkeeping for the current mode.
  void UpdateScores();
  /// A new run in place: cover, level rebuilt, box respawned, score reset. The random source is reseeded
  /// first with a run seed drawn from it, so the run depends on that seed and not on what came before;
  /// an installed RunSeeds that holds a seed for the mode gives it instead.
  void Restart();
  /// The same with a given run seed (a recorded run played again).
  void RestartWithSeed(uint64_t runSeed);
  /// Restart() at the start of the next frame (the play button): the one point of a frame that a
  /// recorded run can be started at again from outside the frame. Asking twice restarts once.
  void RequestRestart();
  /// The seed the random source took at the last restart (0 before the first).
  uint64_t runSeed() const { return runSeed_; }
  /// Restarts so far.
  int restarts() const { return restarts_; }
  /// Sets what Restart() computed for the offers, as a recorded run carries it.
  void RestoreCounters(int games, float coinsChance, float continueChance, int continueScore);
  /// Counters for the offers that follow a run.
  void UpdateGamesCount();
  void RandomizeAdRange();
  float continueChance() const { return continueChance_; }

  /// Reads the hardcore-unlock flag: unlocked only when "hardmode" exists and holds exactly 1.
  void LoadMode();
  bool ModeUnlocked() const { return modeUnlocked_; }
  void UnlockHardkMode();

  std::string_view scoreKey() const { return scoreKey_; }
  Vec3 spawnPos() const { return spawnPos_; }
  int range() const { return range_; }

 private:
  /// "best1" in classic mode, "best2" in hardcore mode.
  void ChooseScoreKey();
  /// The share offer of a new hardcore record: captures the screen and opens the dialog. False when the
  /// run earns none.
  bool OfferShare();
  /// Stores the run's score as the mode's best when it beats the stored one.
  void StoreBest();

  int score_ = 0;
  int bestScore_ = 0;
  float continueChance_ = 0;
  std::string_view scoreKey_;
  Vec3 spawnPos_{};
  int range_ = 0;
  bool modeUnlocked_ = false;
  uint64_t runSeed_ = 0;
  int restarts_ = 0;
  bool restartAsked_ = false;
  /// This ending's scores have been shown and reported (ShowMenu may be called twice in one ending).
  bool scoresShown_ = false;
};

}  // namespace hm
