// Every sound of the game, made by the game itself: the effects from oscillators, noise and envelopes,
// the music from a small sequencer (drums, bass, chords, melody). Deterministic: the same samples on every
// machine and every start, whichever thread makes them and in whatever order. Nothing is made until it
// is wanted: a clip's name, length and beats are known at once, its samples when it is first played (or
// when the app asks for them all in the background), so a run nobody hears makes none.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/AudioSource.h"

namespace hm {

class SoundBank : public ClipMaker {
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
  /// checking what the detector hears (the clips carry the same as sample positions).
  std::vector<float> musicABeats, musicBBeats;

  /// Built at the first call, then shared; cheap: it makes no samples.
  static const SoundBank& Get();
  /// Every clip, for preloading and for counting their memory.
  std::vector<const AudioClip*> All() const;
  /// Makes every clip now, on this thread (a clip already made, or being made elsewhere, is waited for).
  void MakeAll() const;
  /// Starts making every clip on a thread of its own, the effects first, the music last; a clip wanted
  /// before its turn is made by whoever wants it. Once per process; later calls do nothing.
  void MakeInBackground() const;
  /// For a program with one thread (the browser's page): as MakeInBackground(), but the clips are made
  /// one at a time by MakeNext(), which the program calls between frames. Long clips wanted before then
  /// wait for it, as they wait for the background thread.
  void MakeInTurns() const;
  /// Makes the next clip not made yet, in the background's order, on this thread; false once all are.
  bool MakeNext() const;
  /// Clips made so far in this process.
  static int clipsMade();

  void Make(const AudioClip& clip) const override;
  bool Made(const AudioClip& clip) const override;
  bool MakingInBackground() const override { return background_started_.load(); }

  ~SoundBank() override;
  SoundBank(const SoundBank&) = delete;
  SoundBank& operator=(const SoundBank&) = delete;

 private:
  SoundBank();
  struct Recipe;
  /// One per clip, in the order the background makes them.
  std::vector<std::unique_ptr<Recipe>> recipes_;
  const Recipe* Find(const AudioClip& clip) const;
  mutable std::once_flag background_;
  mutable std::atomic<bool> background_started_{false};
  mutable std::thread worker_;
  mutable size_t next_ = 0;  ///< MakeNext()'s place in recipes_
};

}  // namespace hm
