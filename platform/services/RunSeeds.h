// Where a run's seed may come from besides the game's own random source: a service that holds seeds it
// was given for runs (the score server's tickets). The game asks at each restart; with nothing installed,
// or nothing held, it draws its seed as always, so bots, replays and tests without a server are as
// deterministic as ever.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace hm {

class RunSeeds {
 public:
  virtual ~RunSeeds() = default;

  /// The seed of the run about to start in `mode` (0 classic, 1 hardcore), taken for it (it is handed
  /// out once); nullopt when none is held.
  virtual std::optional<uint64_t> TakeSeed(float mode) = 0;
  /// The seed of `day`'s staircase of `mode` ("2026-12-23", UTC) when this source holds one for it (a
  /// score server's day ticket); it is not taken, since the day's staircase may be played again and
  /// again. nullopt by default.
  virtual std::optional<uint64_t> DaySeed(float mode, std::string_view day) {
    (void)mode;
    (void)day;
    return std::nullopt;
  }

  /// The installed source, or nullptr.
  static RunSeeds* Installed();
  /// Installs `seeds` (not owned; nullptr removes it).
  static void Install(RunSeeds* seeds);
};

}  // namespace hm
