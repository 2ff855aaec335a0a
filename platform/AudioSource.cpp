#include "platform/AudioSource.h"

namespace hm {
namespace {
AudioDevice g_silent;
AudioDevice* g_device = nullptr;
}  // namespace

AudioDevice& AudioDevice::Current() { return g_device ? *g_device : g_silent; }
void AudioDevice::Install(AudioDevice* device) { g_device = device; }

void AudioSource::SetVolume(float v) {
  volume = v;
  if (playing_) AudioDevice::Current().Changed(*this);
}

void AudioSource::SetPitch(float p) {
  pitch = p;
  if (playing_) AudioDevice::Current().Changed(*this);
}

void AudioSource::Play() {
  playing_ = clip != nullptr;
  paused_ = false;
  ++playCount_;
  if (playing_) AudioDevice::Current().Play(*this);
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

void AudioSource::OnDisable() { Stop(); }

}  // namespace hm
