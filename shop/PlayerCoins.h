// The coins of the current run, shown on the box. Coins collected on the stairs add to the count; a hit
// may throw one back out of the box, where it can be picked up again. The count is not stored: at the end
// of a run it goes to the shop's balance, and a restart sets it back to 0.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class UIText;

class PlayerCoins : public Behaviour<PlayerCoins> {
 public:
  static PlayerCoins* instance;

  /// Shows the run's count.
  Ref<UIText> coinsHUD;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// One coin more.
  void AddCoin();
  /// One coin less, thrown out of the box with the impulse (force.x, force.y); nothing at all with none.
  /// With every pooled coin in use the count still drops and nothing is thrown.
  void LoseCoin(Vec3 force);
  /// Back to 0 for a new run.
  void ResetCoins();
  /// The count times `multiplier` (the coin bonus); the label keeps the old count until its next update.
  void IncreaseCoins(int multiplier);
  int CoinsCount() const { return coins_; }
  /// The label shows the count.
  void UpdateHUD();

  /// The pooled coin thrown last (null before the first throw).
  Transform* LastThrown() const { return coin_.get(); }

 private:
  int coins_ = 0;
  Ref<Transform> coin_;
};

}  // namespace hm
