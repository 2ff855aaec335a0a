#include "services/AdBreak.h"

#include <cmath>
#include <string>

#include "platform/AudioSource.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/services/LocalAds.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace hm {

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
  // Silent underneath: every sound playing now waits for the end of the break.
  silenced_.clear();
  for (const auto& o : scene().objects())
    for (const auto& c : o->components())
      if (auto* s = dynamic_cast<AudioSource*>(c.get()); s && s->isPlaying()) {
        s->Pause();
        silenced_.emplace_back(s);
      }
}

void AdBreak::Close() {
  open_ = false;
  if (panel) panel->SetActive(false);
  scene().SetPaused(false);
  for (const Ref<AudioSource>& s : silenced_)
    if (s) s->UnPause();
  silenced_.clear();
}

void AdBreak::Skip() {
  if (LocalAds* ads = LocalAds::Installed()) ads->Skip();
}

void AdBreak::OnDestroy() {
  if (open_ && panel) panel->SetActive(false);
}

}  // namespace hm
