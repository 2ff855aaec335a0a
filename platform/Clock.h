// The scene's clocks. The game runs in ticks of exactly kTickSeconds whatever the display does (the
// display's frame time only decides how many ticks run before a frame is drawn); "frame" below is one
// tick. Scaled time is stretched by the global time scale; unscaled time is real time. Physics runs in
// fixed steps of scaled time inside the ticks.
#pragma once

#include <cstdint>

namespace hm {

struct Clock {
  /// The one game tick: every frame handler, delayed call, routine and physics step that decides a run
  /// runs on it. 1/60 s, the frame every recording so far was made at, so they replay tick for tick.
  static constexpr float kTickSeconds = 1.0f / 60;

  /// Scaled seconds of this frame (the fixed step while physics handlers run).
  float deltaTime = 0;
  /// Seconds of this frame, independent of the time scale.
  float unscaledDeltaTime = 0;
  /// Scaled seconds since the scene started (the fixed-step time while physics handlers run).
  double time = 0;
  /// Unscaled seconds since the scene started.
  double unscaledTime = 0;
  /// The global time scale; 1 = real time, 0 = paused.
  float timeScale = 1;
  /// Scaled seconds per physics step. Typical 0.02; shorter steps cost more and tunnel less.
  float fixedDeltaTime = 0.02f;
  /// A long displayed frame (a hitch, a debugger stop) counts as at most this many seconds, so the ticks
  /// catch up in a bounded number (20).
  float maximumDeltaTime = 1.0f / 3.0f;
  /// The frame rate the game asked for; the app paces itself to it (0 = as fast as possible).
  int targetFrameRate = 60;
  /// Frames completed since the scene started.
  uint64_t frameCount = 0;
  /// The game asked the app to close.
  bool quitRequested = false;
  /// True while FixedUpdate handlers and the physics step run.
  bool inFixedStep = false;
  /// How far scaled time has run past the last physics step, in steps (0 to 1): frames draw bodies this
  /// far between their last two step poses.
  float stepFraction = 0;
  /// Seconds of the last displayed frame (what the app handed Tick, clamped).
  float displayDeltaTime = 0;
  /// Where the last drawn frame lay between the last two ticks (1: at the last one, as whenever the
  /// display keeps time with the ticks).
  float drawFraction = 1;

  // Kept by the scene between frames.
  double frameTime = 0;    ///< scaled time at the start of the current frame
  double fixedTime = 0;    ///< scaled time reached by the physics steps
  float frameDelta = 0;    ///< scaled delta of the current frame (deltaTime outside fixed steps)
};

}  // namespace hm
