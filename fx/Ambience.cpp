#include "fx/Ambience.h"

#include "core/Core.h"
#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "platform/GameObject.h"
#include "platform/LinkOpener.h"
#include "platform/Math.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "shop/Shop.h"

namespace hm {

Ambience* Ambience::instance = nullptr;

void Ambience::Awake() { instance = this; }

void Ambience::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void Ambience::Start() {
  source_ = gameObject().GetComponent<AudioSource>();
  if (!source_) return;
  source_->SetVolume(menuVolume);
  source_->SetPitch(pitch);
  source_->clip = loops.empty() ? nullptr : loops[0];
  LoadSettings();
}

void Ambience::LoadSettings() {
  Prefs& prefs = Prefs::Current();
  if (prefs.HasKey(PrefKeys::music)) play = prefs.GetInt(PrefKeys::music) == 1;
  if (play) {
    if (source_) source_->Play();
    UpdateIcon(true);
  } else {
    UpdateIcon(false);
  }
}

void Ambience::SaveSettings() { Prefs::Current().SetInt(PrefKeys::music, play ? 1 : 0); }

void Ambience::UpdateIcon(bool music_state) {
  if (stopIcon) stopIcon->SetActive(music_state);
  if (playIcon) playIcon->SetActive(!music_state);
}

void Ambience::SwitchMusic() {
  const bool was = play;
  play = !play;
  if (source_) {
    if (was) source_->Pause();
    else if (source_->isPaused()) source_->UnPause();
    else source_->Play();
  }
  SaveSettings();
  UpdateIcon(play);
}

void Ambience::PlayLoop() {
  if (!source_ || loops.empty()) return;
  const double now = scene().clock().time;
  // The next clip is queued a little before the one playing ends, so the two join without a gap; the
  // chain's time runs on from where the clip really starts, not from the frame that queued it.
  const bool chained = counter_ > 0 && source_->isPlaying();
  if (now <= delay_ - (chained ? kQueueLead : 0)) return;
  index_ = counter_ % 2 == 0 && counter_ != 0 && loops.size() > 1 ? 1 : 0;
  const AudioClip* next = loops[static_cast<size_t>(index_)];
  if (chained) {
    source_->Queue(next);
    delay_ += next->length / pitch;
  } else {
    Core::PlaySound(*source_, next);
    delay_ = now + next->length / pitch;
  }
  ++counter_;
}

void Ambience::SurfCredits(const std::string& link) { LinkOpener::Open(link); }

void Ambience::Update() {
  if (!source_) return;
  const float dt = scene().clock().deltaTime;
  // Play volume also while a box is painted in the shop, over the menu.
  const bool menu = GameManager::instance && GameManager::instance->menu && !(Shop::instance && Shop::instance->isPainting);
  // The volume moves even while the music is paused, so switching it back on comes in at the right level.
  if (!menu) source_->SetVolume(Mathf::Lerp(source_->volume, volume, fadeSpeed * dt));
  else source_->SetVolume(Mathf::Lerp(source_->volume, menuVolume, 2 * fadeSpeed * dt));
  if (chainLoops) {
    // While the music is off the chain waits: the clip it paused resumes where it was, not replaced.
    if (!play) delay_ += dt;
    else PlayLoop();
  }
}

void Ambience::RemapReferences(const CloneMap& map) {
  playIcon.Remap(map);
  stopIcon.Remap(map);
  source_.Remap(map);
}

}  // namespace hm
