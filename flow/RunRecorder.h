// Keeps the scene's current run as a recording that a fresh scene plays again to the same end: every
// frame's input from the run's first frame to the one it ended in, and, for a run begun by a restart in
// place, where it started (the run seed, the clocks, the offer counters carried over from the runs
// before, and how far the game's own videos have loaded). Only the current run is kept; the next one reuses its buffers, so a frame costs nothing but
// the recording's own growth.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Clock.h"
#include "platform/Input.h"
#include "platform/InputScript.h"
#include "platform/services/LocalAds.h"
#include "level/LevelGenerator.h"
#include "player/Physics.h"
#include "player/Player.h"

namespace hm {

class Scene;

class RunRecorder {
 public:
  /// For a scene made with `sceneSeed`; `frameSeconds` is the game's tick (Clock::kTickSeconds), which the
  /// recordings keep.
  RunRecorder(uint64_t sceneSeed, float frameSeconds);

  /// At the start of each game tick (a TickHooks begin, however many ticks a drawn frame holds).
  void BeforeFrame(const Scene& scene);
  /// At the end of each game tick: the tick (with the input the scene latched for it) joins the current
  /// run, or begins the next one when a restart ran in it.
  void AfterFrame(Scene& scene);

  /// The current run, or the last one once it has ended.
  const InputScript& script() const { return script_; }
  /// The run in script() has ended: its last frame is in. Stays set until the next run begins.
  bool ended() const { return ended_; }
  /// Runs begun so far (the scene's first counts once its first frame is in).
  int runs() const { return runs_; }
  /// Set for one AfterFrame: the run ended in the frame just recorded.
  bool justEnded() const { return justEnded_; }

  /// The restart a recorded run began with, in a fresh scene: what the staircase keeps across a rebuild,
  /// the restart with the run seed, then the offer counters as the runs before had left them.
  static void RestartAs(const RunStart& start);
  /// Why `start` is not one the game can produce ("" when it is): a value it never carries, a value
  /// outside what the game can hold, or clocks that disagree with the frames counted before the run
  /// (the game's clocks advance one tick a frame, its physics in steps of `physicsStep`). RestartAs clamps
  /// what a local replay reads; a server refuses a run with such a start instead.
  static std::string StartProblem(const RunStart& start, float physicsStep);
  /// The most frames a session runs before one of its runs (a week of ticks).
  static constexpr uint64_t kMaxSessionFrames = 7ull * 24 * 3600 * 60;

 private:
  uint64_t sceneSeed_;
  float frameSeconds_;
  InputScript script_;
  Clock before_{};
  LevelGenerator::Carried carried_{};
  Physics::Motion motion_{};
  Player::Carried box_{};
  Vec2 hitMark_{};
  static constexpr size_t kHeadBools = 3;
  static constexpr const char* kHeadBoolNames[kHeadBools] = {"hide", "hide_hit", "pushed"};
  bool headBools_[kHeadBools] = {};
  bool headHidden_ = false, headDucked_ = false;
  Vec2 headPosition_{}, headScale_{};
  float headRotation_ = 0;
  std::optional<LocalAds::Setting> gameAds_;  // the game's own ad service, when it was the one installed
  std::array<float, 2> adLoads_{};
  int restartsSeen_ = 0;
  int runs_ = 0;
  bool ended_ = false;
  bool justEnded_ = false;
};

}  // namespace hm
