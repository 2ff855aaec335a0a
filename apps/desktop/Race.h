// A race against a ghost in the window: the recording raced, its ghost's track (worked out before the
// scene is built), and the start the scene takes so the player climbs the ghost's own stairs.
#pragma once

#include <string>

#include "fx/GhostBox.h"
#include "platform/InputScript.h"

namespace hm {

class LocalGames;
class Scene;

struct Race {
  InputScript script;
  GhostTrack track;

  /// Reads the recording at `path` (a kept best, read by the saves' rules, when `kept`) and works out its
  /// ghost. False, with `why`, when it cannot be raced. No scene may be current.
  bool Prepare(const std::string& path, bool kept, std::string& why);
  /// The scene's seed: the ghost's run's.
  uint64_t seed() const { return script.seed; }
  /// After the scene has loaded: a ghost's run that followed another began with a restart in place; the
  /// player's does too, from the same run seed and counters.
  void Start(Scene& scene) const;

  /// The kept best run of `mode` (0 classic, 1 hardcore), "" when none is kept.
  static std::string BestOf(const LocalGames& games, float mode);
};

}  // namespace hm
