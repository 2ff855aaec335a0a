// The day's staircase on this device: the menu arms it, and the next run's seed is the day's (taken
// through the RunSeeds path, as a ticket's is). With no score server the seed is derived here from the
// mode and the UTC day: the same on every device, but known to anyone, so such runs are local only and
// never sent (as any run on no ticket). A source installed beneath (the score server's client) may hold
// the server's day ticket instead; its seed then stands in. The day comes from the system clock, here
// in the platform layer; the game itself only ever sees the seed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/services/RunSeeds.h"

namespace hm {

class DaySeeds final : public RunSeeds {
 public:
  /// The one the menu uses.
  static DaySeeds& Shared();

  /// The UTC day now, "2026-12-23" (from the clock, which tests may set).
  static std::string Today();
  /// Days since 1970-01-01 (UTC) now.
  static int64_t DayNumber();
  /// Sets the clock in Unix seconds (tests); an empty one goes back to the system's.
  static void SetClock(std::function<int64_t()> now);
  /// The device's own seed of `day`'s staircase of `mode` (0 classic, 1 hardcore): local only.
  static uint64_t LocalSeed(float mode, std::string_view day);

  /// The next run is today's staircase: installs itself over the installed source until that run's
  /// seed is taken.
  void Arm();
  /// The next run is an ordinary one again (nothing changes when not armed).
  void Disarm();
  bool armed() const { return armed_; }
  std::optional<uint64_t> TakeSeed(float mode) override;
  /// The day of the run that started on `runSeed`, when it was the day's run handed out last.
  std::optional<std::string> DayOfRun(uint64_t runSeed) const;
  /// The day number (DayNumber) of the day's run handed out last.
  int64_t handedDayNumber() const { return handedDayNumber_; }

 private:
  bool armed_ = false;
  RunSeeds* below_ = nullptr;
  std::string armedDay_;
  std::optional<uint64_t> handed_;
  std::string handedDay_;
  int64_t armedDayNumber_ = 0;
  int64_t handedDayNumber_ = 0;
};

}  // namespace hm
