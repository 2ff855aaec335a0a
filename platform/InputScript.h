// A recorded run: the seed, the mode, the tick (always the game's one, Clock::kTickSeconds) and the input
// of every tick. Replaying it through
// Input::Override reproduces the run exactly, because the game reads nothing else from outside. The input
// is kept as the file holds it, runs of equal frames, so a long held stretch costs one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Input.h"

namespace hm {

/// `count` frames with the same buttons and keys (and pointer, which the UI reads: kept only when it is
/// not at the origin, where a hop's frames leave it).
struct InputRun {
  uint32_t count = 0;
  InputFrame frame;
};

/// Where a run that began with a restart in place started, for a fresh scene to start it the same way: the
/// run seed the random source was reseeded with, the scene's clocks before the run's first frame (game code
/// reads the time, and the physics steps fall where the clocks say), and named whole numbers of the game's
/// own that carry over from the runs before (counters, bests). A run from a fresh scene has none.
struct RunStart {
  uint64_t runSeed = 0;
  uint64_t frameCount = 0;
  double unscaledTime = 0;
  double frameTime = 0;
  double fixedTime = 0;
  float timeScale = 1;
  float frameDelta = 0;
  struct Value {
    std::string name;  ///< 1 to kMaxNameLength of [A-Za-z0-9_]
    int64_t value = 0;
  };
  std::vector<Value> values;  ///< at most kMaxValues, names unique

  static constexpr size_t kMaxValues = 64;
  static constexpr size_t kMaxNameLength = 32;
  /// Times the clocks may hold: far beyond any session, and small enough that a float of them still
  /// tells frames apart.
  static constexpr double kMaxSeconds = 1e7;

  /// The named value, or `fallback` when the recording has none of that name.
  int64_t Get(std::string_view name, int64_t fallback) const;
  /// Sets (or adds) the named value. False when the name is malformed or the list is full.
  bool Set(std::string_view name, int64_t value);
};

struct InputScript {
  uint64_t seed = 1;
  float mode = 0;                 ///< the game mode the run was played in
  float frameSeconds = 1.0f / 60; ///< the tick the run was played at: the game's one, the only one read
  /// The ad service the run had, when it had one (older recordings: none): "on", "off" or "fail" for
  /// the game's own, or "results " and the letters f (finished), s (skipped), x (failed) of a scripted
  /// one's results, in order. Valid(ads) tells.
  std::string ads;
  /// The most results a recording keeps.
  static constexpr size_t kMaxAdResults = 4096;
  static bool ValidAds(std::string_view ads);
  /// Set for a run that began with a restart in place (the file's optional "start" and "value" lines).
  std::optional<RunStart> start;

  /// Adds one frame, extending the last run when the buttons and keys are the same.
  void Append(const InputFrame& frame);
  void ClearFrames();
  const std::vector<InputRun>& runs() const { return runs_; }
  uint64_t FrameCount() const { return frameCount_; }

  /// Hands out the frames in order.
  class Cursor {
   public:
    explicit Cursor(const InputScript& script) : script_(&script) {}
    /// The next frame; false once every frame has been handed out.
    bool Next(InputFrame& out);

   private:
    const InputScript* script_;
    size_t run_ = 0;
    uint32_t used_ = 0;
  };

  /// The largest replay file read or written (a few million runs of frames).
  static constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

  /// The text form: a header (with an optional "ads" line after "frames"), optionally the run's start
  /// ("start ..." and "value NAME N" lines), then runs of equal frames ("count down held up keys", then
  /// "x y" as float bits when the pointer is not at the origin), then "end".
  std::string Serialize() const;
  /// Parses the text form; false (and `error` set, with the line number) for anything malformed.
  static bool Parse(std::string_view text, InputScript& out, std::string& error);
  bool Save(const std::string& path, std::string* error = nullptr) const;
  /// Reads and parses `path`; errors name the path.
  static bool Load(const std::string& path, InputScript& out, std::string& error);

 private:
  std::vector<InputRun> runs_;
  uint64_t frameCount_ = 0;
};

}  // namespace hm
