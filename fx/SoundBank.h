// Every sound of the game, made by the game itself at start-up: the effects from oscillators, noise and
// envelopes, the music from a small sequencer (drums, bass, chords, melody). Deterministic: the same
// samples on every machine and every start.
#pragma once

#include <array>
#include <vector>

#include "platform/AudioSource.h"

namespace hm {

class SoundBank {
 public:
  static constexpr int kRate = 44100;

  // ---- the box ----
  std::array<AudioClip, 3> jump0;  ///< the hop's first layer, three variants
  AudioClip jump1;                 ///< the hop's whoosh
  AudioClip jump2;                 ///< the spring under the box
  AudioClip meow;
  AudioClip bump;  ///< against a wall, a ceiling, a tumble
  AudioClip fall;  ///< after a push
  AudioClip rift;  ///< slipping into the crack
  // ---- obstacles ----
  AudioClip hit;     ///< saw, spike, fist
  AudioClip bark;    ///< a dog
  AudioClip push;    ///< a dog's shove
  AudioClip catch_;  ///< the spider's catch
  AudioClip splash;  ///< a drop on the box
  AudioClip drop;    ///< a drop leaving the tap
  // ---- coins, menus, shop ----
  AudioClip coin;       ///< picked up
  AudioClip coinLoss;   ///< knocked out
  AudioClip click;
  AudioClip count;      ///< one tick of a counter
  AudioClip paint;      ///< a box being painted
  AudioClip videoBreak; ///< before a video
  // ---- music: two loops of eight bars ----
  AudioClip musicA;  ///< 120 bpm, C major
  AudioClip musicB;  ///< 98 bpm, A minor
  /// Where the loops' beats (the quarter notes: kick and snare) fall, seconds from the loop's start, for
  /// checking what the detector hears.
  std::vector<float> musicABeats, musicBBeats;

  /// Built at the first call, then shared.
  static const SoundBank& Get();
  /// Every clip, for preloading and for counting their memory.
  std::vector<const AudioClip*> All() const;

 private:
  SoundBank();
};

}  // namespace hm
