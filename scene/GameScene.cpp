#include "scene/GameScene.h"

#include "flow/GameManager.h"
#include "platform/Tags.h"

namespace hm {

const GameTuning& GameTuning::Default() {
  static const GameTuning t;
  return t;
}

GameSceneHandles BuildGameScene(Scene& scene) {
  GameSceneHandles h;

  Layers& layers = scene.layers();
  layers.Define(SceneLayers::Player, "Player");
  layers.Define(SceneLayers::Obstacle, "Obstacle");
  layers.Define(SceneLayers::Level, "Level");
  layers.Define(SceneLayers::Coin, "Coin");

  // The box. Its body, colliders and controller join it as those parts of the game land; its position
  // here is where every run starts.
  GameObject& player = scene.CreateObject("Player");
  player.SetTag(Tags::Id("Player"));
  player.SetLayer(SceneLayers::Player);
  player.transform().SetPosition({0, 0.5f, 0});
  h.player = &player;

  GameObject& managers = scene.CreateObject("GameManager");
  GameManager& gm = managers.AddComponent<GameManager>();
  gm.gameSpeed = 1;    // real time; the game's own pace comes from its tuning, not from the clock
  gm.frameRate = 60;   // smooth on phones that can, and the pace the desktop app keeps
  gm.adRange = {3, 6};
  gm.player = &player.transform();
  h.gameManager = &gm;

  return h;
}

}  // namespace hm
