// Chances are percentages: an event with a chance of p happens when a random float in [0, 1] times 100
// is less than p.
#pragma once

#include "platform/Random.h"

namespace hm {

inline bool Chance(float percent) { return Random::Value() * 100.0f < percent; }

}  // namespace hm
