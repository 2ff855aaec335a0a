// Command line of the headless app.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hm {

struct HeadlessOptions {
  int frames = 600;               ///< frames to run
  float frameSeconds = 1.0f / 60; ///< fixed frame time handed to the scene
  uint64_t seed = 1;
  std::string dataDir;            ///< --data-dir, empty when absent
  bool help = false;
  std::string error;              ///< set when the command line is wrong
};

HeadlessOptions ParseHeadlessOptions(const std::vector<std::string>& args);
const char* HeadlessUsage();

}  // namespace hm
