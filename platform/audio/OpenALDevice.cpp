#include "platform/audio/OpenALDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#else
// The web toolchain's OpenAL (on Web Audio) ships no extension header: the names OpenAL Soft's extensions
// use, with their values. At run time that OpenAL reports none of them, so none is called there.
#define ALC_FORMAT_CHANNELS_SOFT 0x1990
#define ALC_FORMAT_TYPE_SOFT 0x1991
#define ALC_STEREO_SOFT 0x1501
#define ALC_FLOAT_SOFT 0x1406
#define ALC_HRTF_SOFT 0x1992
#define ALC_CONNECTED 0x313
#define AL_SEC_OFFSET_LATENCY_SOFT 0x1201
typedef ALCdevice* (*LPALCLOOPBACKOPENDEVICESOFT)(const ALCchar*);
typedef void (*LPALCRENDERSAMPLESSOFT)(ALCdevice*, ALCvoid*, ALCsizei);
typedef void (*LPALGETSOURCEDVSOFT)(ALuint, ALenum, double*);
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Log.h"

namespace hm {
namespace {

/// How far ahead of the mix the music is analysed, in clip samples: a beat is found a hop or two after
/// it rises, so this keeps its event from coming late.
constexpr int kLookahead = 2048;

/// A clip at least this long that the background is still making is not waited for on a live output: it
/// starts once it is made (the music comes in a moment late rather than holding the frame). Anything
/// shorter, or with nobody making it, is made on the spot (an effect takes well under a millisecond).
constexpr float kWaitSeconds = 1.0f;

ALCdevice* OpenLoopback(void*& renderFn) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  renderFn = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
  return open && renderFn ? open(nullptr) : nullptr;
}

}  // namespace

OpenALDevice::OpenALDevice(Want want, int sampleRate) : sampleRate_(sampleRate) {
  // The loopback needs no system backend, and probing them leaves traces (a sound server's folder in
  // $TMPDIR) and costs time. OpenAL reads this once per process, at its first call; a user's own setting
  // wins.
  if (want == Want::Loopback) setenv("ALSOFT_DRIVERS", "null", 0);
  if (want == Want::Output) {
    device_ = alcOpenDevice(nullptr);
    if (device_) {
      context_ = alcCreateContext(device_, nullptr);
      if (!context_) {
        alcCloseDevice(device_);
        device_ = nullptr;
      } else {
        ALCint rate = 0;
        alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate);
        if (rate > 0) sampleRate_ = rate;
      }
    }
    if (!device_) Log::Write("No audio output device: sound is mixed silently");
  }
  if (!device_) {
    device_ = OpenLoopback(renderFn_);
    if (device_) {
      const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                              ALC_FREQUENCY, sampleRate_, ALC_HRTF_SOFT, ALC_FALSE, 0};
      context_ = alcCreateContext(device_, attrs);
      if (!context_) {
        alcCloseDevice(device_);
        device_ = nullptr;
      }
      loopback_ = context_ != nullptr;
    }
    if (!context_) Log::Write("No audio device: the game runs without sound");
  }
  if (context_) alcMakeContextCurrent(context_);
  OnsetDetector::Settings ds;
  detector_ = OnsetDetector(ds);
}

OpenALDevice::~OpenALDevice() {
  if (AudioDevice* d = &AudioDevice::Current(); d == this) AudioDevice::Install(nullptr);
  if (context_) {
    for (auto& [s, v] : sources_) {
      alSourceStop(v.id);
      alDeleteSources(1, &v.id);
    }
    for (auto& [c, id] : buffers_) alDeleteBuffers(1, &id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
  }
  if (device_) alcCloseDevice(device_);
}

unsigned OpenALDevice::BufferFor(const AudioClip& clip) {
  auto it = buffers_.find(&clip);
  if (it != buffers_.end()) return it->second;
  ALuint id = 0;
  alGenBuffers(1, &id);
  alBufferData(id, AL_FORMAT_MONO16, clip.samples.data(), static_cast<ALsizei>(clip.bytes()), clip.sampleRate);
  clipBytes_ += clip.bytes();
  buffers_.emplace(&clip, id);
  return id;
}

void OpenALDevice::Preload(const AudioClip& clip) {
  if (!context_ || !clip.audible()) return;
  clip.Make();
  if (!clip.samples.empty()) BufferFor(clip);
}

bool OpenALDevice::Waits(const AudioClip& clip) const { return !loopback_ && clip.length >= kWaitSeconds && clip.coming(); }

void OpenALDevice::Unwait(const AudioSource& s) {
  waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &s), waiting_.end());
}

void OpenALDevice::StartWaiting() {
  for (size_t i = 0; i < waiting_.size();) {
    AudioSource* s = waiting_[i];
    if (s->clip && s->clip->ready()) {
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      Play(*s);
    } else {
      ++i;
    }
  }
}

OpenALDevice::Voice& OpenALDevice::VoiceFor(AudioSource& s) {
  auto it = sources_.find(&s);
  if (it != sources_.end()) return it->second;
  Voice v;
  ALuint id = 0;
  alGenSources(1, &id);
  // Every sound is heard as it is, not placed in a room.
  alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(id, AL_POSITION, 0, 0, 0);
  alSourcef(id, AL_ROLLOFF_FACTOR, 0);
  v.id = id;
  return sources_.emplace(&s, v).first->second;
}

const OpenALDevice::Voice* OpenALDevice::Find(const AudioSource& s) const {
  auto it = sources_.find(&s);
  return it == sources_.end() ? nullptr : &it->second;
}

void OpenALDevice::Apply(AudioSource& s, unsigned id) {
  alSourcef(id, AL_GAIN, std::clamp(s.volume, 0.0f, 1.0f));
  alSourcef(id, AL_PITCH, std::clamp(s.pitch, 0.01f, 16.0f));  // OpenAL takes no zero or negative pitch
  alSourcei(id, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
}

void OpenALDevice::Play(AudioSource& s) {
  Unwait(s);
  if (!context_ || lost_ || !s.clip || !s.clip->audible()) return;
  Voice& v = VoiceFor(s);
  alSourceStop(v.id);
  alSourcei(v.id, AL_BUFFER, 0);  // empties the queue
  if (Waits(*s.clip)) {
    v.queued = 0;
    waiting_.push_back(&s);
    return;
  }
  s.clip->Make();
  ALuint buffer = BufferFor(*s.clip);
  alSourceQueueBuffers(v.id, 1, &buffer);
  v.queue[0] = s.clip;
  v.queued = 1;
  v.dropped = 0;
  Apply(s, v.id);
  alSourcePlay(v.id);
  if (&s == listened_) Listen();
}

void OpenALDevice::DropPlayed(Voice& v) {
  ALint processed = 0;
  alGetSourcei(v.id, AL_BUFFERS_PROCESSED, &processed);
  // The last clip stays queued: a stopped source keeps its place at the end of it.
  processed = std::min(processed, v.queued - 1);
  for (int i = 0; i < processed; ++i) {
    ALuint b = 0;
    alSourceUnqueueBuffers(v.id, 1, &b);
    v.dropped += static_cast<int64_t>(v.queue[0]->samples.size());
    std::copy(v.queue.begin() + 1, v.queue.begin() + v.queued, v.queue.begin());
    --v.queued;
  }
}

void OpenALDevice::Queue(AudioSource& s, const AudioClip& clip) {
  if (!context_ || lost_ || !clip.audible()) return;
  Voice& v = VoiceFor(s);
  ALint state = AL_STOPPED;
  alGetSourcei(v.id, AL_SOURCE_STATE, &state);
  if (v.queued == 0 || state == AL_STOPPED || state == AL_INITIAL) {
    Play(s);
    return;
  }
  DropPlayed(v);
  if (v.queued == static_cast<int>(v.queue.size())) return;  // a full queue takes no more
  clip.Make();  // long before it is due: the chain queues the next clip ahead
  ALuint buffer = BufferFor(clip);
  alSourceQueueBuffers(v.id, 1, &buffer);
  v.queue[static_cast<size_t>(v.queued++)] = &clip;
}

void OpenALDevice::Pause(AudioSource& s) {
  Unwait(s);
  if (const Voice* v = Find(s)) alSourcePause(v->id);
  if (&s == listened_) DropUnheard();
}

void OpenALDevice::DropUnheard() {
  int keep = 0;
  while (keep < pendingCount_ && pending_[static_cast<size_t>(keep)] <= now_) ++keep;
  pendingCount_ = keep;
  rewind_ = true;
}

void OpenALDevice::Resume(AudioSource& s) {
  auto it = sources_.find(&s);
  if (it == sources_.end() || lost_) return;
  // Paused before its clip was made: it starts from the top now.
  if (it->second.queued == 0) return Play(s);
  Apply(s, it->second.id);
  alSourcePlay(it->second.id);
}

void OpenALDevice::Stop(AudioSource& s) {
  Unwait(s);
  if (const Voice* v = Find(s)) alSourceStop(v->id);
  if (&s == listened_) DropUnheard();
}

void OpenALDevice::Changed(AudioSource& s) {
  if (const Voice* v = Find(s)) Apply(s, v->id);
}

void OpenALDevice::Forget(AudioSource& s) {
  Unwait(s);
  auto it = sources_.find(&s);
  if (it != sources_.end()) {
    alSourceStop(it->second.id);
    alDeleteSources(1, &it->second.id);
    sources_.erase(it);
  }
  if (&s == listened_) {
    listened_ = nullptr;
    pendingCount_ = 0;
  }
}

bool OpenALDevice::Sounding(const AudioSource& s) const {
  // Waiting for its clip counts as sounding: it plays as soon as the clip is made.
  if (std::find(waiting_.begin(), waiting_.end(), &s) != waiting_.end()) return true;
  const Voice* v = Find(s);
  if (!v) return false;
  ALint state = AL_STOPPED;
  alGetSourcei(v->id, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

int OpenALDevice::SampleOffset(const AudioSource& s) const {
  const Voice* v = Find(s);
  if (!v) return -1;
  ALint offset = 0;
  alGetSourcei(v->id, AL_SAMPLE_OFFSET, &offset);
  return offset;
}

float OpenALDevice::SampleAt(const Voice& v, int64_t p, bool loop) const {
  p -= v.dropped;
  if (v.queued == 1 && loop) {
    const auto len = static_cast<int64_t>(v.queue[0]->samples.size());
    return v.queue[0]->samples[static_cast<size_t>(p % len)];
  }
  for (int i = 0; i < v.queued; ++i) {
    const auto len = static_cast<int64_t>(v.queue[static_cast<size_t>(i)]->samples.size());
    if (p < len) return p >= 0 ? v.queue[static_cast<size_t>(i)]->samples[static_cast<size_t>(p)] : 0.0f;
    p -= len;
  }
  return 0;
}

template <class F>
void OpenALDevice::ForEachMark(const Voice& v, int64_t from, int64_t to, bool loop, F&& f) const {
  int64_t start = v.dropped;
  if (loop && v.queued == 1) {
    const AudioClip& c = *v.queue[0];
    const auto len = static_cast<int64_t>(c.samples.size());
    if (len == 0) return;
    for (int64_t cycle = std::max<int64_t>(0, (from - start) / len); start + cycle * len < to; ++cycle)
      for (int64_t m : c.beats)
        if (const int64_t p = start + cycle * len + m; p >= from && p < to) f(p);
    return;
  }
  for (int i = 0; i < v.queued && start < to; ++i) {
    const AudioClip& c = *v.queue[static_cast<size_t>(i)];
    for (int64_t m : c.beats)
      if (const int64_t p = start + m; p >= from && p < to) f(p);
    start += static_cast<int64_t>(c.samples.size());
  }
}

// Starts listening from the beginning of what the source plays (a new play or a new source).
void OpenALDevice::Listen() {
  fedTo_ = 0;
  base_ = 0;
  rewind_ = false;
  loops_ = 0;
  lastOffset_ = 0;
  pendingCount_ = 0;
  detector_.Reset();
}

int OpenALDevice::TakeBeats(AudioSource& s) {
  if (&s != listened_) {
    listened_ = &s;
    Listen();
  }
  int heard = 0;
  while (heard < pendingCount_ && pending_[static_cast<size_t>(heard)] <= now_) ++heard;
  std::copy(pending_.begin() + heard, pending_.begin() + pendingCount_, pending_.begin());
  pendingCount_ -= heard;
  return heard;
}

void OpenALDevice::CheckConnected() {
  if (lost_ || loopback_ || !alcIsExtensionPresent(device_, "ALC_EXT_disconnect")) return;
  ALCint connected = 1;
  alcGetIntegerv(device_, ALC_CONNECTED, 1, &connected);
  if (!connected) Disconnected();
}

void OpenALDevice::Disconnected() {
  if (lost_) return;
  lost_ = true;
  // What a disconnected device does to its sources, done here too so every backend agrees: all stop, and
  // later plays stop at once. The game does not notice; beats found ahead were never heard.
  for (auto& [source, voice] : sources_) alSourceStop(voice.id);
  waiting_.clear();
  pendingCount_ = 0;
  latency_ = 0;
  Log::Write("Audio device lost: the game goes on without sound");
}

void OpenALDevice::EndTick() {
  if (Scene::HasCurrent()) Advance(Scene::Current().clock().unscaledDeltaTime);
}

void OpenALDevice::Advance(double seconds) {
  if (!context_ || seconds <= 0) {
    mixedFrames_ = 0;
    return;
  }
  now_ += seconds;
  if (!waiting_.empty()) StartWaiting();
  if (loopback_) {
    // Whole frames up to the device's time, so the timeline never drifts from the frames' sum.
    const auto target = static_cast<int64_t>(std::floor(now_ * sampleRate_ + 1e-6));
    mixedFrames_ = static_cast<int>(std::max<int64_t>(0, target - framesMixed_));
    if (mix_.size() < static_cast<size_t>(mixedFrames_) * 2) mix_.resize(static_cast<size_t>(mixedFrames_) * 2);
    if (mixedFrames_ > 0)
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderFn_)(device_, mix_.data(), mixedFrames_);
    framesMixed_ += mixedFrames_;
    if (record_) record_->insert(record_->end(), mix_.begin(), mix_.begin() + mixedFrames_ * 2);
  } else {
    CheckConnected();
    if (alIsExtensionPresent("AL_SOFT_source_latency") && listened_) {
      const Voice* voice = Find(*listened_);
      auto get = reinterpret_cast<LPALGETSOURCEDVSOFT>(alGetProcAddress("alGetSourcedvSOFT"));
      if (voice && get) {
        ALdouble v[2] = {0, 0};
        get(voice->id, AL_SEC_OFFSET_LATENCY_SOFT, v);
        latency_ = v[1];
      }
    }
  }

  // The music as it plays: its samples from where the detector stopped to a little past the source's
  // position, at the source's volume.
  if (!listened_) return;
  auto it = sources_.find(listened_);
  if (it == sources_.end() || it->second.queued == 0) return;
  Voice& v = it->second;
  ALint state = AL_STOPPED;
  alGetSourcei(v.id, AL_SOURCE_STATE, &state);
  if (state != AL_PLAYING) return;
  DropPlayed(v);
  ALint offset = 0;
  alGetSourcei(v.id, AL_SAMPLE_OFFSET, &offset);
  const bool looped = listened_->loop && v.queued == 1;
  if (looped && offset < lastOffset_) ++loops_;
  lastOffset_ = offset;
  const int64_t played = v.dropped + (looped ? loops_ * static_cast<int64_t>(v.queue[0]->samples.size()) : 0) + offset;
  if (rewind_) {
    fedTo_ = base_ = played;
    detector_.Reset();
    rewind_ = false;
  }
  const int64_t target = played + kLookahead;
  if (target <= fedTo_) return;
  const double rate = v.queue[0]->sampleRate * std::max(0.01f, listened_->pitch);
  auto heard = [&](int64_t streamPos) {
    const double heardAt = now_ + (static_cast<double>(streamPos) - static_cast<double>(played)) / rate + latency_;
    if (pendingCount_ < static_cast<int>(pending_.size())) pending_[static_cast<size_t>(pendingCount_++)] = heardAt;
  };
  bool marked = false;
  for (int i = 0; i < v.queued; ++i) marked = marked || !v.queue[static_cast<size_t>(i)]->beats.empty();
  if (marked) {
    // The clip says where its beats are: they are raised from its marks, with nothing to analyse.
    if (listened_->volume > 0) ForEachMark(v, fedTo_, target, looped, heard);
    fedTo_ = target;
    return;
  }
  const auto n = static_cast<size_t>(target - fedTo_);
  if (feed_.size() < n) feed_.resize(n);
  const float gain = std::clamp(listened_->volume, 0.0f, 1.0f) / 32768.0f;
  for (size_t i = 0; i < n; ++i) feed_[i] = SampleAt(v, fedTo_ + static_cast<int64_t>(i), listened_->loop) * gain;
  // The detector counts from `base_`, the stream position where it started.
  detector_.Feed(feed_.data(), static_cast<int>(n), [&](uint64_t pos) { heard(base_ + static_cast<int64_t>(pos)); });
  fedTo_ = target;
}

}  // namespace hm
