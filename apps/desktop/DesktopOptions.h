// Command line of the desktop app: its own flags, plus the headless app's (frames, dt, seed, data dir).
#pragma once

#include <string>
#include <vector>

#include "apps/headless/HeadlessOptions.h"

namespace hm {

struct DesktopOptions {
  HeadlessOptions run;        ///< --frames, --dt, --seed, --data-dir, --help; error set when wrong
  bool framesGiven = false;   ///< --frames was given: quit after that many frames
  std::string screenshot;     ///< --screenshot FILE: capture the last frame into FILE (PNG)
  bool offscreen = false;     ///< --offscreen: no window on screen (SDL's offscreen driver)
  int width = 540, height = 960;
};

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args);
const char* DesktopUsage();

}  // namespace hm
