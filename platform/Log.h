// The debug log: the game's only diagnostic output. Lines are kept so tests can read them back and
// optionally echoed to stderr by the apps.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hm {

class Log {
 public:
  /// Appends one line.
  static void Write(std::string_view line);
  /// Every line written since the last Clear, oldest first.
  static const std::vector<std::string>& Lines();
  /// True when some line equals `line` exactly.
  static bool Contains(std::string_view line);
  static void Clear();
  /// When on, every line is also printed to stderr.
  static void SetEcho(bool on);
};

}  // namespace hm
