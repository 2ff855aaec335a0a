// The menu's third choice beside the two modes: today's staircase of the selected mode, the same for
// every player that day. Its button shows the day and the best today of that mode, and is shown when the
// play button is (a locked mode plays neither). A run it starts takes the day's seed through DaySeeds;
// when such a run ends, its score goes to the day's board instead of the mode's, and raises the best
// today (kept in the preferences, as the mode's best is, and begun afresh each UTC day).
#pragma once

#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Ref.h"

namespace hm {

class UIText;

class DayChoice : public Behaviour<DayChoice> {
 public:
  static DayChoice* instance;

  /// The day's button, shown when the play button is.
  Ref<GameObject> button;
  /// Its label: the day and the best today.
  Ref<UIText> label;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  /// The button: starts today's staircase of the selected mode (when play could start a run).
  void Play();
  /// The label for `day` ("2026-12-23") and a best today of `best` (0: none yet).
  static std::string LabelOf(std::string_view day, int best);
  /// The best today of `mode` (0 classic, 1 hardcore): 0 when none, or when stored for another day.
  static int BestToday(float mode);
  /// A run of `mode` that started on `runSeed` ended with `score`: when it was the day's run, its best
  /// today rises and the day's board of `modeBoard` is returned; otherwise `modeBoard` itself.
  static std::string BoardOfRun(uint64_t runSeed, float mode, int score, const std::string& modeBoard);

 private:
  int64_t shownDay_ = -1;
  int shownBest_ = -1;
};

}  // namespace hm
