/*
 * Tracks whether a source is playing, paused or stopped, and passes its calls on to the current
 * device, a silent one if none is installed. The two state flags are never both true. Volume,
 * pitch and loop changes reach the device only while one of them is set.
 */
#include "platform/AudioSource.h"

namespace hm {
namespace {
AudioDevice g_silent;
AudioDevice* g_device = nullptr;
}  // namespace

AudioDevice& AudioDevice::Current() { return g_device ? *g_device : g_silent; }
void AudioDevice::Install(AudioDevice* device) { g_device = device; }
// With this answer isPlaying follows playing_ alone, so an unlooped clip never ends by itself.
bool AudioDevice::Sounding(const AudioSource&) const { return true; }

// A copy (of a template) starts silent: it has not been played on any device.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour<AudioSource>(o), clip(o.clip), volume(o.volume), pitch(o.pitch), loop(o.loop) {}

AudioSource::~AudioSource() { AudioDevice::Current().Forget(*this); }

void AudioSource::SetVolume(float v) {
  volume = v;
  if (playing_ || paused_) AudioDevice::Current().Changed(*this);
}

void AudioSource::SetPitch(float p) {
  pitch = p;
  if (playing_ || paused_) AudioDevice::Current().Changed(*this);
}

void AudioSource::SetLoop(bool on) {
  loop = on;
  if (playing_ || paused_) AudioDevice::Current().Changed(*this);
}

void AudioSource::Play() {
  playing_ = clip != nullptr;
  paused_ = false;
  // An empty clip still sets playing_ but is not counted; a null one stops the source.
  if (clip && clip->audible()) ++playCount_;
  if (playing_) AudioDevice::Current().Play(*this);
  else AudioDevice::Current().Stop(*this);
}

void AudioSource::Queue(const AudioClip* next) {
  // A paused source takes this path too, so its paused clip is dropped.
  if (!playing_ || !next) {
    clip = next;
    Play();
    return;
  }
  clip = next;
  if (next->audible()) ++playCount_;
  AudioDevice::Current().Queue(*this, *next);
}

void AudioSource::Pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
  AudioDevice::Current().Pause(*this);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  playing_ = true;
  AudioDevice::Current().Resume(*this);
}

void AudioSource::Stop() {
  if (!playing_ && !paused_) return;
  playing_ = paused_ = false;
  AudioDevice::Current().Stop(*this);
}

// Enabling the source again does not resume the sound; it needs a new Play.
void AudioSource::OnDisable() { Stop(); }

}  // namespace hm
