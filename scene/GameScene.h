// The one place where the game's scene is assembled and every tuning value is set.
#pragma once

#include "platform/Scene.h"

namespace hm {

class GameManager;

/// What the apps and tests need to reach after building.
struct GameSceneHandles {
  GameManager* gameManager = nullptr;
  GameObject* player = nullptr;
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

/// The values the scene is built with that others need to know too (the bot's model of the box).
struct GameTuning {
  /// Downward acceleration of the world, units/s^2. Strong, so hops are short and snappy on a phone.
  float gravity = 19.6f;
  /// Vertical take-off speed of a hop, units/s.
  float jumpForce = 7;
  /// Horizontal speed in the air, units/s.
  float moveSpeed = 3;
  /// The box's width and height, world units.
  Vec2 boxSize{0.5f, 0.5f};
  /// The fixed physics step, scaled seconds.
  float physicsStep = 0.02f;
  static const GameTuning& Default();
};

/// Fills `scene` with the game. Call before Scene::Load.
GameSceneHandles BuildGameScene(Scene& scene);

}  // namespace hm
