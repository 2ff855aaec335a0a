// The end-of-run menu over the frozen scene: it fades in when the game manager raises `menu`, shows the
// run's score and the best of the mode, credits the run's coins once per shown menu, unlocks the
// hardcore mode at a best of 100, and its play button starts the next run in place. It is no screen of
// its own, only UI groups whose opacity and input are switched.
#pragma once

#include <string>

#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class UIGroup;
class UIText;

class MenuPanel : public Behaviour<MenuPanel> {
 public:
  static MenuPanel* instance;

  /// The backdrop over the frozen run.
  Ref<UIGroup> panelCanvas;
  /// Scores, mode selector and buttons.
  Ref<UIGroup> contentCanvas;
  /// The shop carousel (an empty group until the shop arrives).
  Ref<UIGroup> shopCanvas;
  /// Blinks while the shop loads.
  Ref<UIGroup> shopLoading;
  /// Shown while the menu is up; its active state also marks that the content has been shown.
  Ref<GameObject> hint;
  Ref<GameObject> playBtn;
  /// Speed of every menu fade.
  float drawSpeed = 5;
  Ref<UIText> scoreText;
  Ref<UIText> bestScoreText;
  const AudioClip* clickSFX = nullptr;
  /// Plays the click (the quit dialog's too).
  Ref<AudioSource> source;
  /// The best score shown for the current mode (the game manager reads it).
  int bestScore = 0;
  /// The game's page in the store.
  std::string marketURL;
  Ref<GameObject> rateBtn;
  Ref<GameObject> shareBtn;
  /// The pop-up telling that the hardcore mode is now unlocked.
  Ref<GameObject> bonusWindow;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// The score labels; with `newMode` the stored best of the selected mode and no score, else the run's
  /// figures (reported to the mode's leaderboard).
  void UpdateScores(int current_score, int best_score, bool newMode);
  /// Steps the game mode by +1 or -1, wrapping around the two modes.
  void SwitchMode(int switchDirection);
  /// Unlocks the hardcore mode when the shown classic best has reached 100 and it is still locked.
  void BonusPopup();
  /// Shows the rate and share buttons once a hardcore best exists.
  void DrawShareCats();
  void EnableShop(bool enabled);
  /// The play button: the next run in place. A locked hardcore mode is not played.
  void Restart();
  void Click();
  /// Opens the store page.
  void Rate();
  void LeaderBoard();
  void Share();
  void EnableRate();
  void EnableShare();
  /// Closes the bonus pop-up (its button).
  void CloseBonus();

  /// The menu's content has been shown (its input is on).
  bool shown() const { return hint && hint->activeSelf(); }
  /// Times the run's coins have been credited to the balance since the scene loaded.
  int coinCredits() const { return coinCredits_; }

 private:
  /// Adds the run's coins to the shop balance, once per shown menu.
  void CreditRunCoins();
  int coinCredits_ = 0;
};

}  // namespace hm
