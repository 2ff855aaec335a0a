// The one place where the game's scene is assembled and every tuning value is set.
#pragma once

#include "core/Records.h"
#include "platform/Scene.h"

namespace hm {

class AdsController;
class Ambience;
class TitleCard;
class Animator;
class BeatDetector;
class Camera;
class GameManager;
class LevelGenerator;
class MenuPanel;
class ModHud;
class QuitMenu;
class UICanvas;
class PlayerCamera;
class PhysicsWorld;
class PolylineRenderer;
class SpriteRenderer;
class UIText;

/// What the apps and tests need to reach after building (the scene owns all of it).
struct GameSceneHandles {
  PhysicsWorld* physics = nullptr;
  GameManager* gameManager = nullptr;
  LevelGenerator* level = nullptr;
  GameObject* player = nullptr;
  // ---- presentation ----
  Camera* camera = nullptr;
  PolylineRenderer* staircaseLine = nullptr;
  SpriteRenderer* boxBody = nullptr;   ///< the box's coloured part
  Animator* headAnimator = nullptr;    ///< bools "hide", "hide_hit", "pushed"
  GameObject* headHolder = nullptr;    ///< carries the head; the head follows the box through it
  UIText* scoreLabel = nullptr;
  UIText* coinsLabel = nullptr;        ///< on the box (a world canvas)
  // ---- between runs ----
  UICanvas* hud = nullptr;             ///< the screen canvas: score, menu, cover, quit dialog
  MenuPanel* menu = nullptr;
  ModHud* modHud = nullptr;
  QuitMenu* quitMenu = nullptr;
  AdsController* ads = nullptr;        ///< the rewarded videos and their offers
  // ---- sound ----
  Ambience* ambience = nullptr;
  BeatDetector* beats = nullptr;  ///< listens to the music
};

/// Layer indices of the scene. Obstacles with a layer switch move between Obstacle and Player while the
/// box is in the rift.
namespace SceneLayers {
inline constexpr int Default = 0;
inline constexpr int Player = 8;
inline constexpr int Obstacle = 9;
inline constexpr int Level = 10;
inline constexpr int Coin = 11;
/// A fist's own parts: like Obstacle, but a fist's reach probe looks through them, so it never measures
/// its own glove (or spring) as the thing standing in front of it.
inline constexpr int Fist = 12;
/// Obstacles that hit whatever they touch (the saw): they meet the box and nothing else.
inline constexpr int Blade = 13;
/// A coin's solid part, which a thrown coin bounces on: it meets the stairs and nothing else, so it never
/// gets in the box's way.
inline constexpr int CoinBody = 14;
/// A coin just thrown out of the box: it meets nothing, so the box cannot take it straight back.
inline constexpr int ThrownCoin = 15;
}  // namespace SceneLayers

/// The values the scene is built with that others need to know too (the bot's model of the box).
struct GameTuning {
  /// Downward acceleration of the world, units/s^2. Strong, so hops are short and snappy on a phone.
  float gravity = 19.6f;
  /// Vertical take-off speed of a hop, units/s. With the gravity above a full hold rises about 1.6.
  float jumpForce = 8.0f;
  /// Horizontal speed in the air, units/s. Against the take-off speed it sets how much run-up a riser
  /// needs: at 2.2 the box clears the highest riser from a quarter of a tread away. Faster hops leave the
  /// bot's median classic score near 100 over 50 seeds (2.4); slower ones make long treads hard (2.0).
  float moveSpeed = 2.2f;
  /// The box's width and height, world units.
  Vec2 boxSize{0.5f, 0.5f};
  /// The fixed physics step, scaled seconds.
  float physicsStep = 0.02f;
  /// Where the box starts each run: on the flat start segment.
  Vec3 spawn{0.6f, 0.26f, 0};
  /// Length of the flat start segment.
  float startLength = 2;
  /// Tread lengths: a tread shorter than min is short (the next riser stays low); max bounds them all.
  Length treads{0.35f, 1.2f};
  /// Riser heights; about the box's height at most, so a short touch always does.
  Length risers{0.15f, 0.45f};
  /// New stairs are built while the last one is within this distance ahead of the box.
  float buildDistance = 10;
  /// The camera's place relative to the box: ahead and above, so the stairs to come are in view.
  Vec3 cameraOffset{1.5f, 1.3f, -10};
  /// Half the view's height, world units: about six stairs ahead on a portrait screen.
  float viewHalfHeight = 4.0f;
  /// Half the narrowest view width, world units: the 9:16 view's (4 x 9/16). A narrower screen sees more
  /// height instead of less width, so the box, 1.5 left of centre, and the stairs ahead stay in view.
  float viewMinHalfWidth = 2.25f;
  /// The room beside the box that a pit needs for a hop over the highest riser: twice the run-up, the
  /// distance the box moves in the air while it rises that high at the take-off speed.
  float PitClearance() const;
  static const GameTuning& Default();
};

/// The scene's layers and which of them meet.
void DefineSceneLayers(Scene& scene, PhysicsWorld& physics);
/// The level's pool of `count` coins, switched off until placed, in `gen.coins`. They share one source
/// for the sound of a collected coin, on an object of its own.
void BuildCoinPool(Scene& scene, LevelGenerator& gen, int count);
/// The box the user plays, with its head, visuals and the run's coins, at `t.spawn`; fills `h.player`,
/// `h.headHolder`, `h.headAnimator`, `h.boxBody` and `h.coinsLabel`. Tests stand this same box on their own stairs.
GameObject& BuildPlayer(Scene& scene, GameSceneHandles& h, const GameTuning& t);
/// The camera following the box built by BuildPlayer; fills `h.camera`.
PlayerCamera& BuildPlayerCamera(Scene& scene, GameSceneHandles& h, const GameTuning& t);

/// The music, its switch and the beat detector listening to it; fills `h.ambience` and `h.beats`.
void BuildAmbience(Scene& scene, GameSceneHandles& h);
/// The music switch with its two icons, on `parent` (the menu's backdrop); with `title`, it switches
/// through a music player that also stills the title's colours.
void BuildMusicButton(Scene& scene, GameObject& parent, Ambience& ambience, TitleCard* title = nullptr);
/// The run's own music switch, in the HUD's corner.
void BuildRunMusicButton(Scene& scene, GameObject& canvas);
/// The game's name with its colour-drifting background, over the start of the first run.
TitleCard& BuildTitle(Scene& scene, GameObject& canvas);
/// Fills `scene` with the game and makes this the scene's builder, so a reload builds it again. Call
/// before Scene::Load.
GameSceneHandles BuildGameScene(Scene& scene);

}  // namespace hm
