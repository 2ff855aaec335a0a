// The scene's beat detector: listens to what one audio source plays (the music) through the device and
// raises its beat event on the main thread, in the frame in which the beat is heard.
#pragma once

#include <functional>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace hm {

class BeatDetector : public Behaviour<BeatDetector> {
 public:
  /// The source listened to.
  Ref<AudioSource> source;
  /// Raised once per frame in which at least one beat was heard.
  std::vector<std::function<void()>> onBeatDetected;
  /// Beats raised so far (diagnostics and tests).
  int beats = 0;

  void Update() override;
  void RemapReferences(const CloneMap& map) override;
};

}  // namespace hm
