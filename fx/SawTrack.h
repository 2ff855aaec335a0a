// Draws a saw's track: the slot it runs in, through its waypoints, set once when the saw starts. On the
// saw's own object, beside its Saw and a PolylineRenderer.
#pragma once

#include "platform/Component.h"

namespace hm {

class SawTrack : public Behaviour<SawTrack> {
 public:
  void Start() override;
};

}  // namespace hm
