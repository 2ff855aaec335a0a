#include "fx/SawTrack.h"

#include "obstacles/Saw.h"
#include "platform/GameObject.h"
#include "platform/render/PolylineRenderer.h"

namespace hm {

void SawTrack::Start() {
  const Saw* saw = gameObject().GetComponent<Saw>();
  PolylineRenderer* line = gameObject().GetComponent<PolylineRenderer>();
  if (!saw || !line) return;
  // A closed path runs back to its first point; a back-and-forth one retraces its own line.
  line->loop = saw->Loop && !saw->Randomize && saw->waypoints.size() > 2;
  line->SetPositions(saw->waypoints);
}

}  // namespace hm
