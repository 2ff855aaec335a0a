// The film's controls, over a run played back from its recording: a bar along the bottom of the screen
// with play/pause, the speed and a scrubber, the time, and a line for what the film has to say.
#pragma once

#include "platform/Math.h"

namespace hm {

class Scene;
class UICanvas;
class UIImage;
class UIRect;
class UIText;

/// What the film's driver sets every frame and hit-tests presses against. None of it is a raycast
/// target: the recorded run's own presses never land on the bar, and the viewer's never reach the run.
struct FilmBar {
  UICanvas* canvas = nullptr;
  UIRect* strip = nullptr;   ///< the bar's backdrop, along the bottom of the screen
  UIRect* play = nullptr;
  UIText* playLabel = nullptr;
  UIRect* speed = nullptr;
  UIText* speedLabel = nullptr;
  UIRect* track = nullptr;   ///< the scrubber: a press or drag along it picks a tick
  UIImage* played = nullptr; ///< the part of the track played, filled from the left
  UIRect* knob = nullptr;    ///< anchored at the played fraction of the track
  UIText* time = nullptr;
  UIText* note = nullptr;    ///< why the film stopped early, or how to drive it
};

namespace FilmLayout {
/// The bar's height and the size of its two buttons, reference units (a finger's press at least).
inline constexpr float kBarHeight = 170;
inline constexpr float kTrackHeight = 56;
inline constexpr float kNoteHeight = 50;
inline constexpr Vec2 kPlayButton{150, 80};
inline constexpr Vec2 kSpeedButton{100, 80};
inline constexpr float kMargin = 20;
}  // namespace FilmLayout

/// The bar on a screen canvas of its own over everything the game draws.
FilmBar BuildFilmBar(Scene& scene);

}  // namespace hm
