// The ghost's track worked out from a recording before the player's scene is built: the run replayed
// headless (one scene at a time), its box's drawn pose and score kept tick by tick.
#pragma once

#include "fx/GhostBox.h"
#include "platform/InputScript.h"

namespace hm {

/// Replays `script` apart from the player's saves (ReplaySandbox) and fills `track` with one pose a tick,
/// at most GhostTrack::kMaxTicks. No scene may be current.
void MakeGhostTrack(const InputScript& script, GhostTrack& track);

}  // namespace hm
