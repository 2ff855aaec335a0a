/*
 * Turns presses and commands into calls on a Film and shows the film's state on its bar. What a
 * press landed on is remembered on the way down and acted on at release; until then a drag on the
 * track only moves the knob. Frame refreshes the bar and then plays the film. A seek backwards
 * makes the film build a new scene, which replaces bar_, so pointers into the old bar must not be
 * kept across a seek.
 */
#include "apps/FilmControls.h"

#include <algorithm>
#include <cstdio>

#include "platform/render/Screen.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/UIText.h"

namespace hm {

FilmControls::FilmControls(InputScript script, SceneSystem* drawer)
    : film_(std::move(script), drawer, [this](Scene& scene) {
        bar_ = BuildFilmBar(scene);
        // No second or length is -1, and an empty optional equals no problem kind, so the next
        // Show fills in the new bar's texts.
        shownSecond_ = shownLength_ = -1;
        shownProblem_.reset();
      }) {}

std::string FilmControls::Clock(int ticks) {
  // 60 ticks make a second: 4530 ticks give 75 and read "1:15". Minutes run on past 59, as there
  // is no hours field.
  const int seconds = std::max(ticks, 0) / 60;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
  return buf;
}

void FilmControls::Do(Command command) {
  switch (command) {
    case Command::PlayPause:
      if (film_.stopped()) {  // at its end, or where it stopped early: from the start again
        film_.Seek(0);
        // Seek leaves the pause as it was, so it is lifted separately.
        film_.SetPaused(false);
      } else {
        film_.SetPaused(!film_.paused());
      }
      break;
    case Command::Speed1: film_.SetSpeed(1); break;
    case Command::Speed2: film_.SetSpeed(2); break;
    case Command::Speed4: film_.SetSpeed(4); break;
    case Command::NextSpeed: film_.SetSpeed(film_.speed() == 4 ? 1 : film_.speed() * 2); break;
    // Film::Seek clamps, so no bounds are needed here: from tick 120, 120 - 300 = -180 becomes 0.
    case Command::Back: film_.Seek(film_.tick() - kJumpTicks); break;
    case Command::Forward: film_.Seek(film_.tick() + kJumpTicks); break;
    case Command::Start: film_.Seek(0); break;
  }
}

void FilmControls::Layout() const {
  // The bar is laid out as it is drawn; a press before the first drawing (or without one) lays it out.
  if (bar_.canvas) bar_.canvas->Layout(Screen::width(), Screen::height());
}

float FilmControls::TrackFraction(Vec2 pixel) const {
  const UIRect& t = *bar_.track;
  // The pixel is brought into the track's own coordinates, where the edges are known. With edges
  // at -200 and 200, a local x of 100 gives 300 / 400 = 0.75; a track of no width gives 0.
  const Vec2 local = t.toPixels().Inverse().Apply(pixel);
  const float width = t.rectMax().x - t.rectMin().x;
  return width > 0 ? std::clamp((local.x - t.rectMin().x) / width, 0.0f, 1.0f) : 0.0f;
}

void FilmControls::PointerDown(Vec2 pixel) {
  if (!bar_.canvas) return;
  Layout();
  held_ = Held::None;
  if (bar_.play->ContainsScreenPoint(pixel)) held_ = Held::Play;
  else if (bar_.speed->ContainsScreenPoint(pixel)) held_ = Held::Speed;
  else if (bar_.track->ContainsScreenPoint(pixel)) {
    held_ = Held::Track;
    drag_ = TrackFraction(pixel);
  }
}

void FilmControls::PointerMove(Vec2 pixel) {
  if (held_ == Held::Track) drag_ = TrackFraction(pixel);
}

void FilmControls::PointerUp(Vec2 pixel) {
  const Held held = held_;
  held_ = Held::None;
  if (!bar_.canvas) return;
  Layout();
  if (held == Held::Play && bar_.play->ContainsScreenPoint(pixel)) Do(Command::PlayPause);
  if (held == Held::Speed && bar_.speed->ContainsScreenPoint(pixel)) Do(Command::NextSpeed);
  // Unlike the buttons, the track does not need the pointer over it at release: the fraction is
  // clamped, so letting go past the right end seeks to the last tick. Adding 0.5 rounds to the
  // nearest tick.
  if (held == Held::Track) {
    const float at = TrackFraction(pixel);
    drag_.reset();
    // A jump back plays the run again from its start on a fresh scene, which builds its own bar.
    film_.Seek(static_cast<int>(at * static_cast<float>(film_.length()) + 0.5f));
  }
}

std::string FilmControls::Note() const {
  switch (film_.problemKind()) {
    case Film::Problem::EndedEarly: return "DOES NOT PLAY TO ITS END: STOPPED AT " + Clock(film_.tick());
    case Film::Problem::RunGoesOn: return "THE RECORDING ENDS BEFORE ITS RUN";
    case Film::Problem::TooLong: return "TOO LONG: CUT AT " + Clock(film_.tick());
    case Film::Problem::None: break;
  }
  return "";
}

void FilmControls::Show() {
  if (!bar_.canvas) return;
  const char* play = film_.stopped() ? "AGAIN" : film_.paused() ? "PLAY" : "PAUSE";
  if (bar_.playLabel->text != play) bar_.playLabel->text = play;
  const char* speed = film_.speed() == 4 ? "4X" : film_.speed() == 2 ? "2X" : "1X";
  if (bar_.speedLabel->text != speed) bar_.speedLabel->text = speed;
  // An empty recording has length 0; using 1 keeps the division below defined.
  const int length = std::max(film_.length(), 1);
  // During a drag the knob and the time follow the pointer, while the film itself plays on unless
  // paused.
  const float fraction = drag_ ? *drag_ : static_cast<float>(film_.tick()) / static_cast<float>(length);
  bar_.played->fillAmount = fraction;
  bar_.knob->anchorMin.x = bar_.knob->anchorMax.x = fraction;
  // The texts change once a second at most: made and set only then, so a frame allocates nothing.
  const int tick = drag_ ? static_cast<int>(*drag_ * static_cast<float>(length)) : film_.tick();
  if (tick / 60 != shownSecond_ || film_.length() != shownLength_) {
    shownSecond_ = tick / 60;
    shownLength_ = film_.length();
    bar_.time->text = Clock(tick) + " / " + Clock(film_.length());
  }
  if (film_.problemKind() != shownProblem_) {
    shownProblem_ = film_.problemKind();
    bar_.note->text = Note();
    bar_.strip->sizeDelta.y = FilmLayout::kBarHeight + (bar_.note->text.empty() ? 0 : FilmLayout::kNoteHeight);
  }
}

void FilmControls::Frame(float displaySeconds) {
  Show();
  film_.Frame(displaySeconds);
}

}  // namespace hm
