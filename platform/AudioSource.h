// Sound playback as the game uses it: a source on a scene object holds a clip, a volume and a pitch and
// plays, pauses or stops. The sound itself goes to an AudioDevice; with none installed the source is
// silent but keeps its state, so code that only looks at a source's state behaves as with a device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Component.h"

namespace hm {

/// A sound: mono 16-bit samples. Clips are owned by the app's sound bank and outlive every scene.
struct AudioClip {
  std::string name;
  float length = 0;  ///< seconds
  int sampleRate = 44100;
  std::vector<int16_t> samples;
  /// Bytes the samples take (a device keeps one copy of its own).
  size_t bytes() const { return samples.size() * sizeof(int16_t); }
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
  /// How many times Play was called (diagnostics and tests).
  int playCount() const { return playCount_; }

  void OnDisable() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  int playCount_ = 0;
};

}  // namespace hm
