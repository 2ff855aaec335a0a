// Sound on OpenAL Soft. With an output device the mixer plays to it on its own thread; without one (or
// when asked, as the headless app and the tests do) a loopback device mixes the same sources into memory,
// advanced by the frame loop, so what is "heard" is a pure function of the frames. Either way the beats of
// the music source the beat detector listens to are found ahead of the mix, and each is raised when it is
// heard: at its place in the clip, plus the device's output latency. A clip that knows where its beats
// fall (the game's own music) gives them from its marks; any other is analysed from its own samples.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/AudioSource.h"
#include "platform/OnsetDetector.h"
#include "platform/Scene.h"

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

namespace hm {

class OpenALDevice : public AudioDevice, public SceneSystem {
 public:
  enum class Want { Output, Loopback };
  /// Output: the default output device, and the loopback device when there is none (with a log line).
  /// Loopback: always the loopback device (silent, deterministic). Opening nothing at all is a log line
  /// too; the device then plays nothing and every call is harmless.
  explicit OpenALDevice(Want want, int sampleRate = 44100);
  ~OpenALDevice() override;
  OpenALDevice(const OpenALDevice&) = delete;
  OpenALDevice& operator=(const OpenALDevice&) = delete;

  bool ok() const { return context_ != nullptr; }
  bool loopback() const { return loopback_; }
  int sampleRate() const { return sampleRate_; }
  /// Seconds from a sample leaving the mixer to the speaker (0 for the loopback).
  double outputLatency() const { return latency_; }

  /// Gives the device its own copy of a clip's samples now rather than at its first play.
  void Preload(const AudioClip& clip);
  /// Bytes of clip samples the device holds.
  size_t clipBytes() const { return clipBytes_; }

  /// Moves the audio on by `seconds` of real time: the loopback mixes that much, the music is analysed.
  void Advance(double seconds);
  /// The frame loop's own advance: each game tick's unscaled seconds, so the mix and what the music's
  /// analysis hears keep time with the game whatever the display's rate.
  void EndTick() override;
  /// Interleaved stereo samples mixed by the last Advance (loopback only).
  const float* mixed() const { return mix_.data(); }
  int mixedFrames() const { return mixedFrames_; }
  /// Frames mixed since the device opened (loopback), the device's own timeline.
  int64_t framesMixed() const { return framesMixed_; }
  /// Seconds the device has advanced.
  double now() const { return now_; }
  /// The output device has gone (unplugged): the game goes on in silence, with one log line. Called
  /// when the device reports it is no longer connected.
  void Disconnected();
  bool lost() const { return lost_; }
  /// Appends everything mixed from now on (stereo, interleaved) to `out`; nullptr stops.
  void Record(std::vector<float>* out) { record_ = out; }

  // ---- AudioDevice ----
  void Play(AudioSource&) override;
  void Pause(AudioSource&) override;
  void Resume(AudioSource&) override;
  void Stop(AudioSource&) override;
  void Changed(AudioSource&) override;
  void Queue(AudioSource&, const AudioClip&) override;
  void Forget(AudioSource&) override;
  bool Sounding(const AudioSource& s) const override;
  int TakeBeats(AudioSource& s) override;
  /// The playing position of `s` in its clip, in samples (-1 when the device never played it).
  int SampleOffset(const AudioSource& s) const;

 private:
  /// One OpenAL source and the clips queued on it, oldest first; `dropped` counts the samples of the
  /// clips already played and taken off the queue, so positions run on across clips.
  struct Voice {
    unsigned id = 0;
    std::array<const AudioClip*, 4> queue{};
    int queued = 0;
    int64_t dropped = 0;
  };
  Voice& VoiceFor(AudioSource& s);
  const Voice* Find(const AudioSource& s) const;
  void DropPlayed(Voice& v);
  /// The sample at stream position `p` of what `v` plays (0 past the end).
  float SampleAt(const Voice& v, int64_t p, bool loop) const;
  unsigned BufferFor(const AudioClip& clip);
  void Apply(AudioSource& s, unsigned id);
  void Listen();
  /// Calls `f` with the stream position of every beat mark of what `v` plays in [from, to).
  template <class F>
  void ForEachMark(const Voice& v, int64_t from, int64_t to, bool loop, F&& f) const;
  /// Forgets the beats found ahead that nobody heard (the music paused or stopped before them).
  void DropUnheard();
  void CheckConnected();
  /// Whether a play of `clip` waits for it to be made rather than making it now.
  bool Waits(const AudioClip& clip) const;
  void Unwait(const AudioSource& s);
  /// Starts the waiting sources whose clips are made now.
  void StartWaiting();

  int sampleRate_;
  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  bool loopback_ = false;
  bool lost_ = false;
  double latency_ = 0;
  void* renderFn_ = nullptr;  // alcRenderSamplesSOFT
  std::unordered_map<const AudioSource*, Voice> sources_;
  std::unordered_map<const AudioClip*, unsigned> buffers_;
  /// Played on a live output before their clips were made (see Waits), in the order they asked.
  std::vector<AudioSource*> waiting_;
  size_t clipBytes_ = 0;
  std::vector<float> mix_;
  int mixedFrames_ = 0;
  int64_t framesMixed_ = 0;
  double now_ = 0;
  std::vector<float>* record_ = nullptr;

  // The listened source: how far its clip has been fed to the detector, and the beats not yet heard.
  const AudioSource* listened_ = nullptr;
  OnsetDetector detector_;
  int64_t fedTo_ = 0;       // unwrapped clip position fed so far
  int64_t base_ = 0;        // the stream position of the detector's first sample
  bool rewind_ = false;     // resumed: what was analysed ahead was never heard; start again from here
  int64_t loops_ = 0;       // times the clip wrapped
  int lastOffset_ = 0;
  std::vector<float> feed_;
  std::array<double, 64> pending_{};  // heard times, in order
  int pendingCount_ = 0;
};

}  // namespace hm
