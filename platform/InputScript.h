// A recorded run: the seed, the mode, the frame time and the input of every frame. Replaying it through
// Input::Override reproduces the run exactly, because the game reads nothing else from outside.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Input.h"

namespace hm {

struct InputScript {
  uint64_t seed = 1;
  float mode = 0;                 ///< the game mode the run was played in
  float frameSeconds = 1.0f / 60; ///< the fixed frame time of the run
  std::vector<InputFrame> frames;

  /// The text form: a header, then runs of equal frames ("count down held up keys"), then "end".
  std::string Serialize() const;
  /// Parses the text form; false (and `error` set) for anything malformed.
  static bool Parse(const std::string& text, InputScript& out, std::string& error);
  bool Save(const std::string& path, std::string* error = nullptr) const;
  static bool Load(const std::string& path, InputScript& out, std::string& error);
};

}  // namespace hm
