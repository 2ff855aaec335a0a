// Sound playback as the game uses it: a source on a scene object holds a clip, a volume and a pitch and
// plays, pauses or stops. The sound itself goes to an AudioDevice; with none installed the source is
// silent but keeps its state, so tests and the headless app behave exactly as a device would.
#pragma once

#include <string>

#include "platform/Component.h"

namespace hm {

/// A loaded sound. Clips are owned by the app's asset store and outlive every scene.
struct AudioClip {
  std::string name;
  float length = 0;  ///< seconds
};

class AudioSource;

/// Where playing sources are sent (the real backend arrives with the audio work; the default is silent).
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual void Play(AudioSource&) {}
  virtual void Pause(AudioSource&) {}
  virtual void Resume(AudioSource&) {}
  virtual void Stop(AudioSource&) {}
  virtual void Changed(AudioSource&) {}  ///< volume or pitch changed while playing

  static AudioDevice& Current();
  static void Install(AudioDevice* device);
};

class AudioSource : public Behaviour<AudioSource> {
 public:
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
  /// Starts `clip` from the beginning, replacing whatever the source was playing.
  void Play();
  void Pause();
  void UnPause();
  void Stop();
  bool isPlaying() const { return playing_; }
  /// How many times Play was called (diagnostics and tests).
  int playCount() const { return playCount_; }

  void OnDisable() override;

 private:
  bool playing_ = false;
  bool paused_ = false;
  int playCount_ = 0;
};

}  // namespace hm
