// The app's persistent data folder. By precedence: the --data-dir flag, the HOLLOWMERE_DATA_DIR
// environment variable, $XDG_DATA_HOME/hollowmere, $HOME/.local/share/hollowmere, ./hollowmere-data.
#pragma once

#include <string>

namespace hm {

class DataDir {
 public:
  /// Picks the folder from the command line and the environment (does not create it).
  /// `flag` is the value of --data-dir, empty when absent.
  static std::string Resolve(const std::string& flag);
  /// Resolves with an explicit environment lookup, for tests.
  static std::string Resolve(const std::string& flag, const char* (*getenv)(const char*));
  /// The folder someone chose on purpose: the flag, else HOLLOWMERE_DATA_DIR; "" when neither is set.
  static std::string Named(const std::string& flag);
  static std::string Named(const std::string& flag, const char* (*getenv)(const char*));
  /// The folder in use (set by the app at start-up; tests set a temporary one).
  static const std::string& Path();
  static void Set(std::string path);
};

}  // namespace hm
