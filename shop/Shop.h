// The box shop on the end-of-run menu: the list of boxes (locked, unlocked, painted, one of them worn),
// the carousel that shows them, the coin balance ("GEMS") and what the balance buys.
//
// The list lives in memory and goes to the shop file when the app loses focus (on the desktop also when
// it quits, headless at the end of a run) and before the quit dialog reloads the scene; the balance goes
// to the preference store under "coins" at once after each purchase and after each finished count.
#pragma once

#include <cstdint>
#include <vector>

#include "core/Records.h"
#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "shop/Box.h"
#include "shop/ShopFile.h"
#include "shop/ShopItem.h"
#include "shop/ShopOptions.h"

namespace hm {

class FadeOut;
class UIText;

class Shop : public Behaviour<Shop> {
 public:
  static Shop* instance;

  /// The largest balance kept; more is never counted, and a stored value above it is not believed.
  static constexpr int kMaxCoins = 999'999'999;

  ShopOptions boxShop;
  /// The boxes in carousel order (item i shows box i).
  std::vector<Box> boxes;
  std::vector<ShopItem> items;
  /// True while the carousel is being built from a loaded list, one item per frame.
  bool isLoading = false;
  /// True from a paint purchase until the box's paint animation ends.
  bool isPainting = false;

  // ---- The scene's controls ----
  Ref<GameObject> unlockBtn;
  /// Shown instead of the unlock button while no video can unlock the box.
  Ref<GameObject> unlockInfo;
  Ref<GameObject> paintBtn;
  Ref<GameObject> selectBtn;
  /// Marks the centred box as the worn one.
  Ref<GameObject> selectIcon;
  /// "GEMS: " and the balance.
  Ref<UIText> coins_info;
  /// The price of painting.
  Ref<UIText> cost_info;
  /// "+" and the amount being counted in, and its fader.
  Ref<UIText> increase_popup;
  Ref<FadeOut> increaseFade;
  SFX paintClick;
  SFX paintSFX;
  /// One tick of the coin counter, on the third source; ticks come at most every `countTickGap` seconds
  /// (a count of hundreds, one coin a frame, ticks as a steady roll rather than a buzz).
  SFX countSFX;
  float countTickGap = 0.06f;

  void Start() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;
  void OnDestroy() override;

  // ---- Data and persistence ----
  /// Writes the boxes to the shop file (atomically: the old file stays whole until the new one is).
  bool SaveShopItems();
  /// Reads the shop file and starts building the carousel from it, or builds the default shop.
  void LoadShopItems();
  void SaveCoins();
  void LoadCoins();
  int CoinsAmount() const { return coinsAmount_; }
  /// The default shop of a first start: the worn white box, an unlocked one and a locked one.
  void InitiateShop();

  // ---- Carousel ----
  /// Appends a carousel item and a new box record.
  void AddBox(int index, Rgba color, bool isSelected, bool unlocked, bool painted);
  /// Appends a carousel item for box `index`, which is already in the list.
  void LoadBox(int index, const std::array<float, 4>& color, bool isSelected);
  /// Builds the carousel from the loaded list, one box per frame.
  Routine LoadBoxes();
  /// This frame's scroll, snap and size effect, and the buttons for the centred box.
  void ShopLayout();

  // ---- Buying and painting ----
  /// Unlocks the centred box and extends the list (the reward of the extra-box video).
  void UnlockBox();
  /// Buys a random colour for the centred box.
  void PaintBox();
  /// The press of the paint button: its sound when the balance covers the price.
  void PaintClick();
  void OnPaintFinished() { isPainting = false; }
  /// The player wears the centred box.
  void SelectBox();
  /// Shows "+amount" and counts the coins into the balance, one per frame at most, saving at the end.
  void IncreaseCoinsAmount(int amount);
  /// Ten boxes and 1000 coins; closes the menu's bonus window.
  void GetBonus();
  /// A rewarded video can be shown now.
  static bool AdReady();

  /// The centred box's index.
  int selected() const { return selected_; }
  /// The worn box's index.
  int prevSelection() const { return prevSelection_; }
  /// Counting routines still running.
  int countsRunning() const { return countsRunning_; }

 private:
  Routine Count(int amount);
  void AppendRecord(const Box& box);
  void ShowBalance();
  /// The carousel item of box `i` shows whether the box is locked.
  void ShowLock(size_t i);

  /// The audio sources on the shop's object: the paint's sound, the paint button's click, the counter.
  std::vector<Ref<AudioSource>> sources_;
  int coinsAmount_ = 0;
  double lastTick_ = -1e9;  // scaled time of the counter's last tick
  int shownCoins_ = -1;
  int selected_ = 0;
  float closest_ = 0;
  Vec2 selectedPos_{};
  int prevSelection_ = 0;
  Rgba rndColor_{1, 1, 1, 1};
  float increaseDelay_ = 0;
  int countsRunning_ = 0;
  /// Coins of running counts not counted yet.
  int64_t uncounted_ = 0;
  // The .NET list's counters, kept so a rewritten file is what its own Add calls would have written.
  int32_t capacity_ = 0;
  int32_t version_ = 0;
};

}  // namespace hm
