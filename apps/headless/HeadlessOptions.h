// Command line of the headless app.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hm {

struct HeadlessOptions {
  int frames = 600;               ///< frames to run without the bot; with it, the most frames per run
  bool framesGiven = false;
  float frameSeconds = 1.0f / 60; ///< fixed frame time handed to the scene
  uint64_t seed = 1;
  float mode = 0;                 ///< 0 classic, 1 hardcore
  bool bot = false;               ///< play with the bot
  int runs = 1;                   ///< runs, with seeds seed, seed+1, ...
  std::string record;             ///< write the first run's seed and input here
  std::string replay;             ///< play a recorded run back
  std::string dataDir;            ///< --data-dir, empty when absent
  bool trace = false;             ///< describe every frame on stderr
  bool help = false;
  std::string error;              ///< set when the command line is wrong
};

HeadlessOptions ParseHeadlessOptions(const std::vector<std::string>& args);
const char* HeadlessUsage();

}  // namespace hm
