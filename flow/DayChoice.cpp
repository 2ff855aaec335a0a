/*
 * Runs the menu's button for the day's staircase and keeps the day's best scores. Update shows or
 * hides the button and refreshes its label, Play arms the day's seed and asks for a restart, and
 * BoardOfRun files the result when the run ends. The stored bests share one day number, which
 * decides whether they still count.
 */
#include "flow/DayChoice.h"

#include <algorithm>

#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "flow/ModHud.h"
#include "platform/Prefs.h"
#include "platform/services/DaySeeds.h"
#include "platform/services/LocalGames.h"
#include "platform/ui/UIText.h"

namespace hm {

DayChoice* DayChoice::instance = nullptr;

void DayChoice::Awake() { instance = this; }

void DayChoice::OnDestroy() {
  if (instance == this) instance = nullptr;
  DaySeeds::Shared().Disarm();
}

void DayChoice::Update() {
  GameManager* gm = GameManager::instance;
  MenuPanel* menu = MenuPanel::instance;
  if (!gm || !menu || !button) return;
  const bool show = gm->menu && menu->playBtn && menu->playBtn->activeSelf();
  if (button->activeSelf() != show) button->SetActive(show);
  if (!show || !label) return;
  // The text is made again only when the day or the best changes: not every frame.
  const int64_t day = DaySeeds::DayNumber();
  const int best = BestToday(GameManager::gameMode);
  // The mode needs no check of its own, as the label shows only the day and the best. Both
  // remembered values start at -1, so the first pass writes the text.
  if (day == shownDay_ && best == shownBest_) return;
  shownDay_ = day;
  shownBest_ = best;
  label->text = LabelOf(DaySeeds::Today(), best);
}

void DayChoice::Play() {
  GameManager* gm = GameManager::instance;
  if (!gm || !gm->menu || !ModHud::ModePlayable()) return;
  // Armed before the request, because the restart itself runs later, at the start of the next
  // frame.
  DaySeeds::Shared().Arm();
  gm->RequestRestart();
}

std::string DayChoice::LabelOf(std::string_view day, int best) {
  // "12-23": the month and the day; the year goes without saying.
  const std::string_view shortDay = day.size() == 10 ? day.substr(5) : day;
  return "DAY " + std::string(shortDay) + "\nBEST " + (best > 0 ? std::to_string(best) : std::string("--"));
}

int DayChoice::BestToday(float mode) {
  const Prefs& prefs = Prefs::Current();
  // One stored day covers both modes, so a mismatch voids both bests without writing anything.
  if (prefs.GetInt(PrefKeys::dayof) != DaySeeds::DayNumber()) return 0;
  return prefs.GetInt(mode == 0 ? PrefKeys::day1 : PrefKeys::day2);
}

std::string DayChoice::BoardOfRun(uint64_t runSeed, float mode, int score, const std::string& modeBoard) {
  const std::optional<std::string> day = DaySeeds::Shared().DayOfRun(runSeed);
  if (!day) return modeBoard;
  Prefs& prefs = Prefs::Current();
  const int64_t number = DaySeeds::Shared().handedDayNumber();
  const int64_t stored = prefs.GetInt(PrefKeys::dayof);
  // A run of an older day than the one stored (played across midnight) raises nothing shown today.
  if (number >= stored) {
    // With day 20000 stored and a run of 20001, both modes' bests drop to 0 before the score is
    // compared; a second run of 20001 skips this and keeps them.
    if (number > stored) {
      prefs.SetInt(PrefKeys::dayof, static_cast<int>(number));
      prefs.SetInt(PrefKeys::day1, 0);
      prefs.SetInt(PrefKeys::day2, 0);
    }
    const std::string_view key = mode == 0 ? PrefKeys::day1 : PrefKeys::day2;
    if (score > prefs.GetInt(key)) prefs.SetInt(key, score);
  }
  // Reached for an older day too: its score still goes to that day's own board.
  return LocalGames::DayBoard(modeBoard, *day);
}

}  // namespace hm
