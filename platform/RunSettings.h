// What a run may be started with: seed, mode, frame time, frame count. The command lines and the replay
// file read these through the same functions, so a recording takes exactly what the command line takes.
// Each check returns "" when the value is fine, else one line saying what is wanted, with both ends of
// the range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hm {

class RunSettings {
 public:
  RunSettings() = delete;

  static constexpr uint64_t kMaxSeed = 9223372036854775807ULL;  ///< seeds run 0 .. 2^63-1
  static constexpr float kMinFrameSeconds = 0.0001f;
  static constexpr float kMaxFrameSeconds = 1.0f;
  /// The most frames one headless run may take (and so the most a replay may hold).
  static constexpr int kMaxFrames = 100000000;
  static constexpr int kMaxRuns = 100000;

  /// Decimal digits only (no sign, no spaces), 0 .. kMaxSeed.
  static std::string ParseSeed(std::string_view text, uint64_t& out);
  /// Decimal digits only, 0 .. kMaxFrames.
  static std::string ParseFrames(std::string_view text, int& out);
  /// Decimal digits only, 1 .. kMaxRuns.
  static std::string ParseRuns(std::string_view text, int& out);
  /// A decimal number of seconds, then CheckFrameSeconds.
  static std::string ParseFrameSeconds(std::string_view text, float& out);
  /// "classic" (0) or "hardcore" (1).
  static std::string ParseMode(std::string_view text, float& out);

  /// kMinFrameSeconds .. kMaxFrameSeconds (NaN refused).
  static std::string CheckFrameSeconds(float seconds);
  /// Exactly 0 (classic) or 1 (hardcore).
  static std::string CheckMode(float mode);
  static const char* ModeName(float mode) { return mode == 1 ? "hardcore" : "classic"; }
};

}  // namespace hm
