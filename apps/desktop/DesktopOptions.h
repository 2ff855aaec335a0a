// Command line of the desktop app, read with CLI11: its own flags, plus the run options it shares with the
// headless app (frames, dt, seed, mode, bot, data dir).
#pragma once

#include <string>
#include <vector>

#include "apps/headless/HeadlessOptions.h"

namespace hm {

struct DesktopOptions {
  HeadlessOptions run;        ///< --frames, --dt, --seed, --mode, --bot, --data-dir, --help; error set when wrong
  bool framesGiven = false;   ///< --frames was given: quit after that many frames
  std::string screenshot;     ///< --screenshot FILE: capture the last frame into FILE (PNG)
  bool offscreen = false;     ///< --offscreen: no window on screen (SDL's offscreen driver)
  std::string showcase;       ///< --showcase KIND: a classic run with one obstacle of KIND beside the box
  std::string show;           ///< --show menu|quit|shop: end the run, or press the back key, shortly before the last frame; or a walk through the shop
  int width = 540, height = 960;
  std::string scoresServer;   ///< --scores-server URL: the online games service on our score server
  std::string playerName;     ///< --player-name NAME: the name signed in with there on first use
  std::string watch;          ///< --watch FILE: play that recording as a film instead of a game
  std::string ghost;          ///< --ghost FILE|best: race that recording's run, or the kept best of the mode
};

DesktopOptions ParseDesktopOptions(const std::vector<std::string>& args);
/// The --help text: every option.
std::string DesktopUsage();

}  // namespace hm
