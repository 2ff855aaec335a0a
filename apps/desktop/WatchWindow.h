// `hollowmere --watch FILE`: a recording played in the window as a film of its run, with the film's bar
// (pause, speed, scrubber) and its keys.
#pragma once

namespace hm {

struct DesktopOptions;
class GLRenderer;
class GLWindow;

/// Plays opt.watch until the window closes (or Escape, or --frames); returns the app's exit status: 1
/// for a recording that cannot be read (one line on stderr says why) or a screenshot not written.
int WatchInWindow(const DesktopOptions& opt, GLWindow& window, GLRenderer& renderer);

}  // namespace hm
