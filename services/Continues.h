// How many times a run may be continued, and how many it has been.
#pragma once

namespace hm {

struct Continues {
  /// Continues allowed per run.
  int amount = 1;
  /// Continues used in the current run; back to 0 at every restart.
  int count = 0;
};

}  // namespace hm
