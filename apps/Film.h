// A recorded run played back as a film: a fresh scene fed the recording's input tick by tick, exactly as
// a headless replay plays it, drawn as it goes, with pause, 1x/2x/4x speed and a jump to any tick. A jump
// forward plays the ticks between undrawn; a jump back starts the run again on a fresh scene (one scene
// at a time) and plays up to the tick undrawn. A recording whose run ends before its last tick does not
// belong to this game's staircase: the film says so and stops there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apps/ReplaySandbox.h"
#include "platform/InputScript.h"

namespace hm {

class Scene;
class SceneSystem;
class TickHooks;

class Film {
 public:
  /// Called with every fresh scene of the film once it is built and loaded, before its first tick: where
  /// an app adds what it draws with (added to the scene as it is, and left out of undrawn ticks).
  using SceneReady = std::function<void(Scene&)>;
  /// After every tick the film plays, with the ticks played so far.
  using TickWatch = std::function<void(const Scene&, int)>;

  /// `drawer` (not owned, may be null) draws the frames; it is part of every scene the film makes.
  Film(InputScript script, SceneSystem* drawer = nullptr, SceneReady ready = {}, TickWatch watch = {});
  ~Film();
  Film(const Film&) = delete;
  Film& operator=(const Film&) = delete;

  /// One drawn frame of `displaySeconds`: speed() times as much of the run (none while paused or once
  /// the film has stopped), then the drawing.
  void Frame(float displaySeconds);
  /// Goes to `tick` (clamped to the recording), undrawn; paused or not as before.
  void Seek(int tick);

  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  /// 1, 2 or 4; anything else is taken as 1.
  void SetSpeed(int speed) { speed_ = speed == 2 || speed == 4 ? speed : 1; }
  int speed() const { return speed_; }

  /// Ticks played of the recording, and its length in ticks.
  int tick() const { return tick_; }
  int length() const { return length_; }
  /// Nothing more to play: the recording's end, or where its run ended early.
  bool stopped() const { return stopped_; }
  /// Why the film stopped before the recording's end, or "".
  const std::string& problem() const { return problem_; }
  enum class Problem {
    None,
    EndedEarly,  ///< the run ended with input of the recording left
    RunGoesOn,   ///< the recording ends before its run does (a limit cut it, or another staircase)
    TooLong,     ///< longer than kMaxTicks: cut there
  };
  Problem problemKind() const { return problemKind_; }
  /// The scene the film is showing.
  Scene& scene() { return *scene_; }

  /// The longest recording a film plays (a day of ticks): a longer one is cut here, with a note.
  static constexpr int kMaxTicks = 60 * 60 * 60 * 24;

 private:
  void Begin();
  void End();
  void PlayUndrawn(int upTo);

  InputScript script_;
  SceneSystem* drawer_;
  SceneReady ready_;
  TickWatch watch_;
  std::optional<ReplaySandbox> sandbox_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<TickHooks> hooks_;
  std::optional<InputScript::Cursor> cursor_;
  int length_ = 0;
  int tick_ = 0;
  int speed_ = 1;
  bool paused_ = false;
  bool stopped_ = false;
  std::string problem_;
  Problem problemKind_ = Problem::None;
};

}  // namespace hm
