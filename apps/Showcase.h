// A developer's view of one obstacle: in a classic run (so the generator places none of its own), one
// obstacle of a chosen kind is put by the generator beside the box on the flat start, where the box
// standing still meets it. For screenshots of each kind and for looking at one closely.
#pragma once

#include <string>
#include <string_view>

namespace hm {

class Showcase {
 public:
  Showcase() = delete;
  /// The kinds by name, as the command line takes them.
  static constexpr std::string_view kKinds[] = {"saw", "dog", "spike", "fist", "tap", "spider"};
  /// "" when `name` is a kind, else one line naming the kinds.
  static std::string CheckKind(std::string_view name);
  /// Places one obstacle of `kind` through the level generator, near the box's spawn; false when there is
  /// no generator or no staircase yet (call it after the scene's first frame).
  static bool Place(std::string_view kind);
};

}  // namespace hm
