// Sound playback as the game uses it: a source on a scene object holds a clip, a volume and a pitch and
// plays, pauses or stops. The sound itself goes to an AudioDevice; with none installed the source is
// silent but keeps its state, so code that only looks at a source's state behaves as with a device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace hm {

struct AudioClip;

/// Makes clips' samples when they are first wanted rather than all at start-up, so nobody waits for a
/// sound that is never played. Any thread may ask; each clip is made once.
class ClipMaker {
 public:
  virtual ~ClipMaker() = default;
  /// Returns once `clip`'s samples are there: made now on the calling thread, or waited for when
  /// another thread is making them.
  virtual void Make(const AudioClip& clip) const = 0;
  /// Whether the samples are there (never waits).
  virtual bool Made(const AudioClip& clip) const = 0;
  /// Whether a thread of its own is making every clip, so a clip not made yet will be without being asked.
  virtual bool MakingInBackground() const { return false; }
};

/// A sound: mono 16-bit samples. Clips are owned by the app's sound bank and outlive every scene.
struct AudioClip {
  std::string name;
  float length = 0;  ///< seconds
  int sampleRate = 44100;
  /// Read only after Make(): a clip with a maker may not have them yet.
  std::vector<int16_t> samples;
  /// Where the samples come from when they are made on demand; none: they are there already.
  const ClipMaker* maker = nullptr;
  /// Where the clip's beats fall, in samples from its start, when whoever made it knows (the game's own
  /// music): the device then raises them from here instead of listening for them.
  std::vector<int64_t> beats;

  /// Bytes the samples take (a device keeps one copy of its own).
  size_t bytes() const { return samples.size() * sizeof(int16_t); }
  /// Makes the samples if they are not there yet.
  void Make() const {
    if (maker) maker->Make(*this);
  }
  bool ready() const { return !maker || maker->Made(*this); }
  /// Not made yet, but being made in the background: it will be ready without anyone waiting for it.
  bool coming() const { return maker && maker->MakingInBackground() && !maker->Made(*this); }
  /// Something to hear: samples, or a maker of a clip with a length (checked without making it).
  bool audible() const { return maker ? length > 0 : !samples.empty(); }
};

class AudioSource;

/// Where playing sources are sent. The default device plays nothing and hears no beats.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void Play(AudioSource&) {}
  virtual void Pause(AudioSource&) {}
  virtual void Resume(AudioSource&) {}
  virtual void Stop(AudioSource&) {}
  virtual void Changed(AudioSource&) {}  ///< volume, pitch or loop changed while playing
  /// `clip` follows what the source plays, without a gap (a stopped source starts it at once).
  virtual void Queue(AudioSource&, const AudioClip&) {}
  /// The source is going away: release what the device keeps for it.
  virtual void Forget(AudioSource&) {}
  /// Whether the source is still sounding (a clip that is not looped ends by itself).
  virtual bool Sounding(const AudioSource& s) const;
  /// Beats heard in what `s` plays since the last call (the device listens to it from now on).
  virtual int TakeBeats(AudioSource&) { return 0; }

  static AudioDevice& Current();
  static void Install(AudioDevice* device);
};

class AudioSource : public Behaviour<AudioSource> {
 public:
  AudioSource() = default;
  AudioSource(const AudioSource& o);
  ~AudioSource() override;

  /// The clip that Play starts.
  const AudioClip* clip = nullptr;
  /// 0..1.
  float volume = 1;
  /// Playback speed and pitch; 1 = unchanged.
  float pitch = 1;
  /// Starts over at the end of the clip.
  bool loop = false;

  void SetVolume(float v);
  void SetPitch(float p);
  void SetLoop(bool on);
  /// Starts `clip` from the beginning, replacing whatever the source was playing.
  void Play();
  /// Plays `next` straight after what is playing, with not a sample between them; `clip` becomes `next`.
  /// On a source that is not playing, the same as Play.
  void Queue(const AudioClip* next);
  void Pause();
  void UnPause();
  void Stop();
  /// Started and neither paused, stopped nor run to the end of a clip that does not loop.
  bool isPlaying() const { return playing_ && AudioDevice::Current().Sounding(*this); }
  bool isPaused() const { return paused_; }
  /// Whether Play was called last and nothing stopped or paused it since (the device may have finished).
  bool started() const { return playing_; }
  /// How many times Play (or Queue) started a clip with something to hear: a missing or empty clip is
  /// not counted, so a count that rises means a sound was really started.
  int playCount() const { return playCount_; }

  void OnDisable() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  int playCount_ = 0;
};

}  // namespace hm
