// Command line of the headless app, read with CLI11. The desktop app shares the run options
// (AddRunOptions) and adds its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace hm {

struct HeadlessOptions {
  int frames = 600;               ///< frames to run without the bot; with it, the most frames per run
  bool framesGiven = false;
  float frameSeconds = 1.0f / 60; ///< display frame time handed to the scene (the game ticks at 1/60)
  uint64_t seed = 1;
  float mode = 0;                 ///< 0 classic, 1 hardcore
  bool modeGiven = false;         ///< --mode was given
  bool bot = false;               ///< play with the bot
  int runs = 1;                   ///< runs, with seeds seed, seed+1, ...
  std::string record;             ///< write the first run's seed and input here
  bool session = false;           ///< the runs follow each other in one scene, and each is replayed
  std::string replay;             ///< play a recorded run back
  std::string dataDir;            ///< --data-dir, empty when absent
  bool refuseSignIn = false;      ///< --games-signin refuse: the games service turns the sign-in down
  std::string ads;                ///< --ads on|off|fail, empty when absent (the app's default)
  std::string adResults;          ///< --ad-results (headless): each video's result, in order
  std::string scoresServer;       ///< --scores-server URL (headless): each bot run is reported there
  std::string playerName;         ///< --player-name: the name signed in with there on first use
  bool trace = false;             ///< describe every frame on stderr
  std::string wav;                ///< write what the first run sounded like here
  bool help = false;
  std::string error;              ///< set when the command line is wrong
};

/// Adds the options both apps take: --frames (described by `framesHelp`), --dt, --seed, --mode, --bot,
/// --data-dir, --ads. Values are checked by RunSettings, the same checks a replay file's header gets.
void AddRunOptions(CLI::App& app, HeadlessOptions& o, const std::string& framesHelp);
/// Parses `args` (without the program name) with `app`; sets o.help or o.error instead of throwing.
void ParseOptions(CLI::App& app, const std::vector<std::string>& args, HeadlessOptions& o);

HeadlessOptions ParseHeadlessOptions(const std::vector<std::string>& args);
/// The --help text: every option.
std::string HeadlessUsage();

}  // namespace hm
