// A small world for the player tests: the game's own box, head and camera (built by the scene's
// builders), a game manager and the tap input, on a hand-made staircase of fixed points, driven one frame
// at a time through the input override.
#pragma once

#include <vector>

#include "flow/GameManager.h"
#include "platform/AudioSource.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Animator.h"
#include "player/Player.h"
#include "player/PlayerBounds.h"
#include "player/PlayerCamera.h"
#include "player/PlayerHead.h"
#include "player/PlayerInput.h"
#include "player/PlayerMask.h"
#include "player/SpringEffect.h"
#include "scene/GameScene.h"

namespace hm::test {

/// The game's own values, so the hops here are the hops of the game.
struct PlayerTuning {
  float gravity = GameTuning::Default().gravity;
  float jumpForce = GameTuning::Default().jumpForce;
  float moveSpeed = GameTuning::Default().moveSpeed;
  Vec2 boxSize = GameTuning::Default().boxSize;
  float step = GameTuning::Default().physicsStep;
};

struct PlayerWorld {
  static constexpr float kFrame = 1.0f / 60;

  Scene scene;
  PlayerTuning tuning;
  PhysicsWorld* physics = nullptr;
  EdgeCollider* stairs = nullptr;
  GameObject* box = nullptr;
  Player* player = nullptr;
  Rigidbody* body = nullptr;
  PlayerHead* head = nullptr;
  Animator* headAnim = nullptr;
  PlayerCamera* camera = nullptr;
  GameManager* gm = nullptr;
  GameSceneHandles handles;
  std::vector<AudioSource*> channels;
  bool held = false;  // the button as the last frame left it

  /// `points`: the staircase, world points left to right; `spawn`: the box's centre. With `load` false
  /// the test loads the scene itself (to store preferences first: the store starts empty). The box, its
  /// head and the camera come from the game scene's own builders.
  PlayerWorld(std::vector<Vec2> points, Vec2 spawn, PlayerTuning t = {}, bool load = true) : tuning(t) {
    Prefs::Install(nullptr);
    Log::Clear();
    GameManager::gameMode = 0;
    scene.clock().fixedDeltaTime = t.step;
    auto world = std::make_unique<PhysicsWorld>(scene, Vec2{0, -t.gravity});
    physics = world.get();
    scene.OwnSystem(std::move(world));
    DefineSceneLayers(scene, *physics);

    scene.CreateObject("PlayerInput").AddComponent<PlayerInput>();
    GameObject& level = scene.CreateObject("Level");
    level.SetLayer(SceneLayers::Level);
    stairs = &level.AddComponent<EdgeCollider>();
    stairs->friction = 0.6f;
    stairs->SetPoints(points);

    GameTuning game = GameTuning::Default();
    game.gravity = t.gravity;
    game.jumpForce = t.jumpForce;
    game.moveSpeed = t.moveSpeed;
    game.boxSize = t.boxSize;
    game.physicsStep = t.step;
    game.spawn = {spawn.x, spawn.y, 0};
    box = &BuildPlayer(scene, handles, game);
    player = box->GetComponent<Player>();
    body = box->GetComponent<Rigidbody>();
    head = handles.headHolder->GetComponent<PlayerHead>();
    headAnim = handles.headAnimator;
    for (auto& c : box->components())
      if (auto* a = dynamic_cast<AudioSource*>(c.get())) channels.push_back(a);
    camera = &BuildPlayerCamera(scene, handles, game);

    gm = &scene.CreateObject("GameManager").AddComponent<GameManager>();
    gm->player = &box->transform();
    if (load) scene.Load();
  }
  ~PlayerWorld() { Prefs::Install(nullptr); }

  /// One more piece of ground (a ceiling, a slope) on its own object.
  EdgeCollider& AddEdge(std::vector<Vec2> points, float friction = 0.6f) {
    GameObject& o = scene.CreateObject("Edge");
    o.SetLayer(SceneLayers::Level);
    EdgeCollider& e = o.AddComponent<EdgeCollider>();
    e.friction = friction;
    e.SetPoints(points);
    return e;
  }

  // ---- Driving ----
  /// One frame with the button held (or not); down and up follow from the last frame.
  void Frame(bool hold, float seconds = kFrame) {
    scene.input().Override(InputFrame{hold && !held, hold, !hold && held});
    held = hold;
    scene.Tick(seconds);
  }
  void Frames(int n, bool hold) {
    for (int i = 0; i < n; ++i) Frame(hold);
  }
  /// `seconds` of frames with the button up.
  void Wait(float seconds) { Frames(static_cast<int>(seconds * 60 + 0.5f), false); }
  /// Frames with the button up until `done` holds; false if it never did within `limit` frames.
  template <class F>
  bool Until(F done, int limit = 600, bool hold = false) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame(hold);
    }
    return done();
  }
  /// Lets the box settle where it stands and waits for the head to come out.
  void SettleHeadOut() {
    Until([&] { return player->Grounded() && !head->hidden; });
  }
  /// Puts the box at `at` through Respawn and lets it fall until it stands (at most two seconds).
  bool Drop(Vec2 at, bool reset) {
    player->Respawn({at.x, at.y, 0}, reset);
    Until([&] { return !player->Grounded(); }, 3);  // a frame may pass with no physics step
    return Until([&] { return player->Grounded(); }, 120);
  }
  /// A full hop: held for `frames` frames, then let go until it stands again.
  bool Hop(int frames = 40) {
    Frames(frames, true);
    return Until([&] { return player->Grounded(); }, 240);
  }
  /// Presses and holds for `frames` frames, then lets go.
  void Tap(int frames) {
    Frames(frames, true);
    Frame(false);
  }

  // ---- Reading ----
  Vec2 pos() const { return player->Position().xy(); }
  float vy() const { return player->Velocity().y; }
  int score() const { return gm->GetScore(); }
  /// Physics steps the last frame ran (0 or more).
  int StepsOf(double fixedBefore) const {
    return static_cast<int>((scene.clock().fixedTime - fixedBefore) / tuning.step + 0.5);
  }
  double fixedTime() const { return scene.clock().fixedTime; }
  bool kinematic() const { return body->isKinematic(); }
};

/// Stairs from (x0, y0): `first` of flat, then for each (rise, run) a riser and a tread.
inline std::vector<Vec2> Staircase(Vec2 start, float first, std::vector<Vec2> risesAndRuns) {
  std::vector<Vec2> pts{start, start + Vec2{first, 0}};  // tread 0
  for (Vec2 rr : risesAndRuns) {
    Vec2 p = pts.back();
    pts.push_back(p + Vec2{0, rr.x});
    pts.push_back(p + Vec2{rr.y, rr.x});
  }
  return pts;
}

}  // namespace hm::test
