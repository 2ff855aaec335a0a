// `hollowmere --watch FILE`: a recording played in the window as a film of its run, with the film's bar
// (pause, speed, scrubber) and its keys.
#pragma once

#include <string>

namespace hm {

struct DesktopOptions;
class GLRenderer;
class GLWindow;

/// Plays opt.watch until the window closes (or Escape, or --frames); returns the app's exit status: 1
/// for a recording that cannot be read (one line on stderr says why) or a screenshot not written.
int WatchInWindow(const DesktopOptions& opt, GLWindow& window, GLRenderer& renderer);

/// A picture of a kept run's film (--show watch): its frame `frames` at the fixed frame time.
struct FilmShot {
  int frames = 0;
  float fixedSeconds = 0;
  std::string screenshot;
  bool written = false;  ///< set once the picture is written
};
/// A kept best run (the leaderboard screen's WATCH BEST) as a film, until Escape; false when the window
/// was closed (or the picture is taken), so the app ends. A recording that cannot be read or is damaged is
/// a log line (a damaged one kept aside) and no film.
bool WatchKeptRun(const std::string& path, GLWindow& window, GLRenderer& renderer, FilmShot& picture);

}  // namespace hm
