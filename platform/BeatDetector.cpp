/*
 * Polls the device each frame and folds however many beats it reports, say three, into one event.
 */
#include "platform/BeatDetector.h"

#include "platform/Scene.h"

namespace hm {

void BeatDetector::Update() {
  if (!source) return;
  if (AudioDevice::Current().TakeBeats(*source) == 0) return;
  ++beats;
  for (auto& f : onBeatDetected)
    if (f) f();
}

void BeatDetector::RemapReferences(const CloneMap& map) { source.Remap(map); }

}  // namespace hm
