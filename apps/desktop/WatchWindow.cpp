/*
 * Plays a recording as a film in a window that is already open. Both entry points load the script,
 * set the screen size, build FilmControls and hand over to Play, the shared loop: it passes SDL
 * events through Handle to the controls, advances the film, takes the picture if it is the last
 * frame, swaps and sleeps. They differ in what they make of the end: WatchInWindow returns an exit
 * status, WatchKeptRun whether the app should go on.
 */
#include "apps/desktop/WatchWindow.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "apps/FilmControls.h"
#include "apps/desktop/DesktopOptions.h"
#include "platform/InputScript.h"
#include "platform/Log.h"
#include "platform/services/LocalGames.h"
#include "platform/gl/GLRenderer.h"
#include "platform/gl/GLWindow.h"
#include "platform/render/Screen.h"

namespace hm {
namespace {

using WallClock = std::chrono::steady_clock;  // pacing only

// Scales window units to drawable pixels and flips y to count from the bottom. In a 540x960 window
// with a 1080x1920 drawable, the mouse at (100, 200) becomes (200, 1520).
Vec2 ToPixels(SDL_Window* window, int x, int y) {
  int ww = 1, wh = 1, dw = 1, dh = 1;
  SDL_GetWindowSize(window, &ww, &wh);
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  const float sx = static_cast<float>(dw) / static_cast<float>(ww > 0 ? ww : 1);
  const float sy = static_cast<float>(dh) / static_cast<float>(wh > 0 ? wh : 1);
  return {static_cast<float>(x) * sx, static_cast<float>(wh - y) * sy};
}

// SDL gives fingers as fractions of the window from the top left, so this relies on
// Screen::SetSize having been called: on a 1920 high screen, ny 0.25 becomes 1440.
Vec2 FingerToPixels(float nx, float ny) {
  return {nx * static_cast<float>(Screen::width()), (1.0f - ny) * static_cast<float>(Screen::height())};
}

// Film ends the film alone, Window also ends the app; WatchKeptRun needs the difference.
enum class Closed { No, Film, Window };

// Closed::Film on Escape (the back key), Closed::Window when the window is closed.
Closed Handle(const SDL_Event& e, FilmControls& controls, GLWindow& window) {
  using C = FilmControls::Command;
  switch (e.type) {
    case SDL_QUIT:
      return Closed::Window;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // A touch reaches the controls through the finger cases below, so the mouse event SDL makes
      // from it is dropped, or one tap would press twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (e.type == SDL_MOUSEBUTTONDOWN) controls.PointerDown(ToPixels(window.sdl(), e.button.x, e.button.y));
      else controls.PointerUp(ToPixels(window.sdl(), e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) controls.PointerMove(ToPixels(window.sdl(), e.motion.x, e.motion.y));
      break;
    case SDL_FINGERDOWN: controls.PointerDown(FingerToPixels(e.tfinger.x, e.tfinger.y)); break;
    case SDL_FINGERUP: controls.PointerUp(FingerToPixels(e.tfinger.x, e.tfinger.y)); break;
    case SDL_FINGERMOTION: controls.PointerMove(FingerToPixels(e.tfinger.x, e.tfinger.y)); break;
    case SDL_KEYDOWN:
      switch (e.key.keysym.sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return Closed::Film;
        // Key repeat is ignored here, or holding Space would keep flipping between play and pause;
        // the arrows let it through, so holding one keeps jumping.
        case SDLK_SPACE: if (!e.key.repeat) controls.Do(C::PlayPause); break;
        case SDLK_1: controls.Do(C::Speed1); break;
        case SDLK_2: controls.Do(C::Speed2); break;
        case SDLK_4: controls.Do(C::Speed4); break;
        case SDLK_LEFT: controls.Do(C::Back); break;
        case SDLK_RIGHT: controls.Do(C::Forward); break;
        case SDLK_HOME: controls.Do(C::Start); break;
        case SDLK_F11: window.ToggleFullscreen(); break;
        default: break;
      }
      break;
    default:
      break;
  }
  return Closed::No;
}

struct FilmRun {
  int frames = 0;          ///< 0: until closed
  float fixedSeconds = 0;  ///< a fixed frame time (a picture, --dt), 0: real time
  std::string screenshot;
  std::string name;        ///< what the film's lines on stderr name
};

// The film in the window until it is closed; whether the window was. `shot` says whether a screenshot
// asked for was written (`shotError` why not).
Closed Play(FilmControls& controls, GLWindow& window, GLRenderer& renderer, const FilmRun& run, bool& shot,
            std::string& shotError) {
  int w = 0, h = 0;
  std::string told;
  Closed closed = Closed::No;
  WallClock::time_point last = WallClock::now(), next = last;
  for (int frame = 0; run.frames == 0 || frame < run.frames; ++frame) {
    SDL_Event e;
    // The whole queue is drained before leaving, and Window wins: a close after Escape replaces
    // Film, while an Escape after a close changes nothing.
    while (SDL_PollEvent(&e))
      if (const Closed c = Handle(e, controls, window); c != Closed::No && closed != Closed::Window) closed = c;
    if (closed != Closed::No) break;
    // Asked anew each frame, since a resize or F11 can change it.
    window.DrawableSize(w, h);
    Screen::SetSize(w, h);
    const WallClock::time_point now = WallClock::now();
    const float dt = run.fixedSeconds > 0 ? run.fixedSeconds : std::chrono::duration<float>(now - last).count();
    last = now;
    controls.Frame(dt);
    // Remembering the last problem prints it once when it changes, not on every frame.
    if (controls.film().problem() != told) {
      told = controls.film().problem();
      if (!told.empty()) std::fprintf(stderr, "hollowmere: %s: %s\n", run.name.c_str(), told.c_str());
    }
    // With 60 frames this is frame 59. It has to sit between Frame and Swap, because the back
    // buffer's contents are not defined after a swap.
    if (!run.screenshot.empty() && frame == run.frames - 1) shot = renderer.CapturePNG(run.screenshot, &shotError);
    window.Swap();
    if (run.screenshot.empty()) {
      // Each deadline is counted from the previous one, so small oversleeps do not add up. After a
      // late frame it restarts from now: at 60 per second, a first frame that takes 40 ms puts the
      // next deadline near 57 ms, with no burst to catch up. A picture skips the pacing.
      const double interval = run.fixedSeconds > 0 ? run.fixedSeconds : 1.0 / 60;
      next += std::chrono::duration_cast<WallClock::duration>(std::chrono::duration<double>(interval));
      const WallClock::time_point after = WallClock::now();
      if (next > after) std::this_thread::sleep_until(next);
      else next = after;
    }
  }
  if (shot) std::printf("screenshot: %s (%dx%d)\n", run.screenshot.c_str(), w, h);
  return closed;
}

}  // namespace

int WatchInWindow(const DesktopOptions& opt, GLWindow& window, GLRenderer& renderer) {
  InputScript script;
  std::string error;
  if (!InputScript::Load(opt.watch, script, error)) {
    std::fprintf(stderr, "hollowmere: cannot watch %s\n", error.c_str());
    return 1;
  }
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  Screen::SetSize(w, h);
  FilmControls controls(std::move(script), &renderer);
  FilmRun run;
  // Zero means no limit, so the film stays until it is closed unless a count was given or a
  // screenshot implied one.
  run.frames = opt.framesGiven ? opt.run.frames : 0;
  run.fixedSeconds = !opt.screenshot.empty() || opt.run.dtGiven ? opt.run.frameSeconds : 0;
  run.screenshot = opt.screenshot;
  run.name = opt.watch;
  bool shot = false;
  // Set beforehand for a film closed before its last frame, when no capture is tried that could
  // give a reason.
  std::string shotError = "the film closed before frame " + std::to_string(opt.run.frames);
  Play(controls, window, renderer, run, shot, shotError);
  if (!opt.screenshot.empty() && !shot) {
    std::fprintf(stderr, "hollowmere: screenshot not written: %s\n", shotError.c_str());
    return 1;
  }
  return 0;
}

bool WatchKeptRun(const std::string& path, GLWindow& window, GLRenderer& renderer, FilmShot& picture) {
  InputScript script;
  std::string why;
  // Returns true although nothing played: the window is still open, so the caller goes back to the
  // game.
  if (!LocalGames::LoadRecording(path, script, why)) {
    Log::Write("Film: " + why);
    return true;
  }
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  Screen::SetSize(w, h);
  FilmControls controls(std::move(script), &renderer);
  FilmRun run;
  run.name = path;
  run.frames = picture.frames;
  run.fixedSeconds = picture.fixedSeconds;
  run.screenshot = picture.screenshot;
  bool shot = false;
  std::string shotError;
  const Closed closed = Play(controls, window, renderer, run, shot, shotError);
  picture.written = shot;
  if (!picture.screenshot.empty() && !shot) std::fprintf(stderr, "hollowmere: screenshot not written: %s\n", shotError.c_str());
  // A film with a picture ends the app however it closed; otherwise only closing the window does.
  return closed != Closed::Window && picture.screenshot.empty();
}

}  // namespace hm
