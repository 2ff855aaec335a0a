// Plain records that components carry as editor-set fields. They have no behaviour of their own; how
// each is read is up to the component that holds it.
#pragma once

#include <vector>

#include "platform/AudioSource.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

/// A sound to play through Core::PlaySound.
struct SFX {
  const AudioClip* clip = nullptr;
  float volume = 1;  ///< 0..1
  float pitch = 1;   ///< 1 = unchanged
};

/// The jump's three layers, played together on three sources.
struct JumpSFX {
  std::vector<SFX> layer0;  ///< one variant chosen at random per jump
  SFX layer1;
  SFX layer2;
};

/// A float range; most users draw a random float with both ends included.
struct Length {
  float min = 0.25f;
  float max = 1;
};

/// An int range; drawn with both ends included (GameManager's ad range).
struct IntRange {
  int min = 0;
  int max = 0;
};

/// An int range; drawn from min included to max excluded (the spider's thread points).
struct MinMax {
  int min = 0;
  int max = 0;
};

/// One obstacle kind for the staircase generator.
struct Obstacle {
  /// Templates of this kind; copies are made of them.
  std::vector<Ref<Transform>> obj;
  /// The obstacle's clearance in world units, for spacing obstacles and fitting fists on risers.
  float offset = 0;
};

}  // namespace hm
