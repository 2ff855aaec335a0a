#include "shop/PlayerCoins.h"

#include <string>

#include "level/LevelGenerator.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/ui/UIText.h"
#include "shop/Coin.h"

namespace hm {

PlayerCoins* PlayerCoins::instance = nullptr;

namespace {
// The developer key's throw: up, and a quarter of that to the right.
constexpr Vec3 kKeyThrow{0.25f, 1, 0};
}  // namespace

void PlayerCoins::Awake() { instance = this; }

void PlayerCoins::Start() { UpdateHUD(); }

void PlayerCoins::Update() {
  if (Input::KeyDown(Key::S)) LoseCoin(kKeyThrow);
}

void PlayerCoins::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void PlayerCoins::AddCoin() {
  ++coins_;
  UpdateHUD();
}

void PlayerCoins::LoseCoin(Vec3 force) {
  if (coins_ == 0) return;
  --coins_;
  UpdateHUD();
  Transform* free = LevelGenerator::instance ? LevelGenerator::instance->GetCoin() : nullptr;
  coin_ = free;
  if (!free) return;  // every pooled coin is in use: the coin is lost without a throw
  free->SetPosition(transform().position());
  if (Coin* c = free->gameObject().GetComponent<Coin>()) c->ThrowCoin(force);
}

void PlayerCoins::ResetCoins() {
  coins_ = 0;
  UpdateHUD();
}

void PlayerCoins::IncreaseCoins(int multiplier) { coins_ *= multiplier; }

void PlayerCoins::UpdateHUD() {
  if (coinsHUD) coinsHUD->text = std::to_string(coins_);
}

}  // namespace hm
