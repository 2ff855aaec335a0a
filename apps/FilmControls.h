// The viewer's hands on a film: play and pause, the speed (1x, 2x, 4x), jumps, and the scrubber, by the
// film's bar (presses in screen pixels, as the window reads them) or by keys. The viewer's input never
// reaches the recorded run: the film feeds it the recording's own.
#pragma once

#include <optional>
#include <string>

#include "apps/Film.h"
#include "platform/Math.h"
#include "scene/FilmScene.h"

namespace hm {

class FilmControls {
 public:
  enum class Command { PlayPause, Speed1, Speed2, Speed4, NextSpeed, Back, Forward, Start };
  /// A jump back or forward, ticks (5 s).
  static constexpr int kJumpTicks = 300;

  /// `drawer` as for Film.
  explicit FilmControls(InputScript script, SceneSystem* drawer = nullptr);

  void Do(Command command);
  /// A press on the bar: its buttons act on release of a press begun on them; on the track, the knob
  /// follows the pointer and the film jumps where it is let go.
  void PointerDown(Vec2 pixel);
  void PointerMove(Vec2 pixel);
  void PointerUp(Vec2 pixel);

  /// One drawn frame: the bar shows the film's state, then the film plays `displaySeconds` of it.
  void Frame(float displaySeconds);

  Film& film() { return film_; }
  const FilmBar& bar() const { return bar_; }
  /// "M:SS" of a tick count.
  static std::string Clock(int ticks);
  /// The note the bar shows: why the film stopped early, or "".
  std::string Note() const;

 private:
  enum class Held { None, Play, Speed, Track };
  /// The fraction of the track under `pixel`, 0..1 (the last layout's).
  float TrackFraction(Vec2 pixel) const;
  void Layout() const;
  void Show();

  // Before the film: its first scene is made, and its bar built, as it is constructed.
  FilmBar bar_;  // the current scene's; built again with every fresh scene of the film
  Held held_ = Held::None;
  std::optional<float> drag_;
  int shownSecond_ = -1, shownLength_ = -1;
  std::optional<Film::Problem> shownProblem_;
  Film film_;
};

}  // namespace hm
