#include "services/AdBreak.h"

#include <cmath>
#include <string>

#include "core/Core.h"
#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/services/LocalAds.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace hm {

namespace {
/// A sound no longer than this that is playing when the break opens plays out under it.
constexpr float kPlaysOutSeconds = 1.0f;
}  // namespace

void AdBreak::Awake() {
  runsWhilePaused = true;  // it is what runs during the break
  if (hopper) hopperRest_ = hopper->anchoredPosition();
  silenced_.reserve(64);
}

void AdBreak::Update() {
  LocalAds* ads = LocalAds::Installed();
  if (!ads) {
    if (open_) Close();
    return;
  }
  ads->Advance(Time::unscaledDeltaTime());
  if (!ads->Showing()) {
    if (open_) Close();
    return;
  }
  if (!open_) Open();
  const int seconds = static_cast<int>(std::ceil(ads->Remaining()));
  if (countdown && seconds != shownSeconds_) {  // a new text only once a second
    shownSeconds_ = seconds;
    countdown->text = std::to_string(seconds);
  }
  if (skipBtn && skipBtn->activeSelf() != ads->CanSkip()) skipBtn->SetActive(ads->CanSkip());
  // The break's little scene: the box hops up its stairs, one stair a hop, the coin at the top turns.
  const float t = (ads->ShowingRewarded() ? LocalAds::kRewardedSeconds : LocalAds::kVideoSeconds) - ads->Remaining();
  if (hopper) {
    const float hop = t * 1.25f, phase = std::fmod(hop, 1.0f);
    const float along = static_cast<float>(static_cast<int>(hop) % (hops > 0 ? hops : 1)) + phase;
    hopper->SetAnchoredPosition(hopperRest_ + hopStep * along + Vec2{0, hopHeight * 4 * phase * (1 - phase)});
  }
  if (coin) coin->SetLocalScale({std::cos(t * 5.0f), 1, 1});
}

void AdBreak::Open() {
  open_ = true;
  shownSeconds_ = -1;
  if (panel) panel->SetActive(true);
  scene().SetPaused(true);
  // Quiet underneath: what would play on waits for the end of the break; a short sound plays out now.
  silenced_.clear();
  for (const auto& o : scene().objects())
    for (const auto& c : o->components())
      if (auto* s = dynamic_cast<AudioSource*>(c.get());
          s && s != source.get() && s->isPlaying() && (s->loop || !s->clip || s->clip->length > kPlaysOutSeconds)) {
        s->Pause();
        silenced_.emplace_back(s);
      }
  if (source && tune.clip) {
    source->SetLoop(true);
    Core::PlaySound(*source, tune, 0);
  }
}

void AdBreak::Close() {
  open_ = false;
  if (panel) panel->SetActive(false);
  scene().SetPaused(false);
  if (source) source->Stop();
  for (const Ref<AudioSource>& s : silenced_)
    if (s) s->UnPause();
  silenced_.clear();
}

void AdBreak::Skip() {
  if (LocalAds* ads = LocalAds::Installed()) ads->Skip();
}

void AdBreak::RemapReferences(const CloneMap& map) {
  source.Remap(map);
}

void AdBreak::OnDestroy() {
  if (open_ && panel) panel->SetActive(false);
}

}  // namespace hm
