// The game's own scene for the coin tests, with no coins placed on the stairs (so the whole pool is free
// until a test places or throws one), stepped one frame at a time.
#pragma once

#include <cmath>
#include <vector>

#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "level/LevelGenerator.h"
#include "platform/GameObject.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/UIText.h"
#include "player/Player.h"
#include "scene/GameScene.h"
#include "shop/Coin.h"
#include "shop/PlayerCoins.h"

namespace hm::test {

struct CoinScene {
  static constexpr float kFrame = 1.0f / 60;

  Scene scene;
  GameSceneHandles h;
  LevelGenerator* level = nullptr;
  PlayerCoins* coins = nullptr;
  Player* player = nullptr;

  explicit CoinScene(float mode = 0, uint64_t seed = 5) : scene(seed) {
    Prefs::Install(nullptr);
    GameManager::gameMode = mode;
    ModHud::forcedMode = mode;  // the mode selector loads it as the scene loads
    h = BuildGameScene(scene);
    level = h.level;
    level->coinChance = {0, 0};
    scene.Load();
    Frames(1);
    coins = PlayerCoins::instance;
    player = Player::instance;
  }
  ~CoinScene() {
    ModHud::forcedMode.reset();
    GameManager::gameMode = 0;
    Prefs::Install(nullptr);
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Tick(kFrame);
  }
  void Wait(float seconds) { Frames(static_cast<int>(std::lround(seconds * 60))); }

  Coin& CoinOf(Transform& t) const { return *t.gameObject().GetComponent<Coin>(); }
  Coin& PoolCoin(size_t i) const { return CoinOf(*level->coins[i]); }
  Rigidbody& BodyOf(const Coin& c) const { return *c.body; }
  std::vector<Coin*> ActiveCoins() const {
    std::vector<Coin*> out;
    for (const auto& t : level->coins)
      if (t->gameObject().activeSelf()) out.push_back(&CoinOf(*t));
    return out;
  }
  const std::string& hud() const { return h.coinsLabel->text; }
  void Collect(int n) {
    for (int i = 0; i < n; ++i) coins->AddCoin();
  }
};

}  // namespace hm::test
