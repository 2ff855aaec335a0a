// The full-screen break of the game's own ad service (LocalAds): while a video "plays", the game stands
// still underneath, as a phone's app does under a full-screen video, and this draws a few seconds of the
// game's art with a countdown (and, for a rewarded video, a skip button) over the break's own tune. What
// plays on underneath (the music, any loop) waits for the end of the break; a short sound already playing
// (the click that opened it) plays out, rather than waiting to sound after the break. It also drives the
// service's clock from the frame loop, so loads and breaks follow the frames.
#pragma once

#include <vector>

#include "core/Records.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Transform.h"

namespace hm {

class AudioSource;
class UIRect;
class UIText;

class AdBreak : public Behaviour<AdBreak> {
 public:
  /// The overlay, over everything; shown only during a break.
  Ref<GameObject> panel;
  Ref<UIText> countdown;
  Ref<GameObject> skipBtn;
  /// The hopping box and the turning coin of the break's scene.
  Ref<UIRect> hopper;
  Ref<Transform> coin;
  /// Reference units of the box's hop above the line from stair to stair.
  float hopHeight = 160;
  /// The break's own tune, looped on `source` while the break is shown.
  SFX tune;
  Ref<AudioSource> source;
  /// One stair's run and rise, reference units (y up): each hop lands one stair higher.
  Vec2 hopStep{0, 0};
  /// Hops up the flight before the box starts again from the lowest stair.
  int hops = 1;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void RemapReferences(const CloneMap& map) override;

  /// The skip button.
  void Skip();
  bool open() const { return open_; }

 private:
  void Open();
  void Close();

  bool open_ = false;
  int shownSeconds_ = -1;
  Vec2 hopperRest_{};
  std::vector<Ref<AudioSource>> silenced_;
};

}  // namespace hm
