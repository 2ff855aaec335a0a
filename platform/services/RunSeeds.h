// Where a run's seed may come from besides the game's own random source: a service that holds seeds it
// was given for runs (the score server's tickets). The game asks at each restart; with nothing installed,
// or nothing held, it draws its seed as always, so bots, replays and tests without a server are as
// deterministic as ever.
#pragma once

#include <cstdint>
#include <optional>

namespace hm {

class RunSeeds {
 public:
  virtual ~RunSeeds() = default;

  /// The seed of the run about to start in `mode` (0 classic, 1 hardcore), taken for it (it is handed
  /// out once); nullopt when none is held.
  virtual std::optional<uint64_t> TakeSeed(float mode) = 0;

  /// The installed source, or nullptr.
  static RunSeeds* Installed();
  /// Installs `seeds` (not owned; nullptr removes it).
  static void Install(RunSeeds* seeds);
};

}  // namespace hm
