// The one place where the game's scene is assembled and every tuning value is set.
#pragma once

#include "platform/Scene.h"

namespace hm {

class GameManager;
class Animator;
class Camera;
class PolylineRenderer;
class SpriteRenderer;
class UIText;

/// What the apps and tests need to reach after building.
struct GameSceneHandles {
  GameManager* gameManager = nullptr;
  GameObject* player = nullptr;
  // ---- presentation ----
  Camera* camera = nullptr;
  PolylineRenderer* staircaseLine = nullptr;
  SpriteRenderer* boxBody = nullptr;      ///< the box's coloured part
  Animator* headAnimator = nullptr;       ///< bools "hide", "hide_hit", "pushed"
  GameObject* headHolder = nullptr;       ///< carries the head; the head follows the box through it
  UIText* scoreLabel = nullptr;
  UIText* coinsLabel = nullptr;          ///< on the box (a world canvas)
  // ---- end presentation ----
};

/// Layer indices of the scene. Obstacles with a layer switch move between Obstacle and Player while the
/// box is in the rift.
namespace SceneLayers {
inline constexpr int Default = 0;
inline constexpr int Player = 8;
inline constexpr int Obstacle = 9;
inline constexpr int Level = 10;
inline constexpr int Coin = 11;
}  // namespace SceneLayers

/// Fills `scene` with the game. Call before Scene::Load.
GameSceneHandles BuildGameScene(Scene& scene);

}  // namespace hm
