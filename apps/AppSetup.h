// Start-up shared by the apps: the data folder and the preference store in it.
#pragma once

#include <string>

#include "platform/Prefs.h"

namespace hm {

/// Picks and creates the data folder (from --data-dir and the environment) and installs a preference
/// store backed by a file in it for as long as this object lives.
class AppData {
 public:
  explicit AppData(const std::string& dataDirFlag);
  ~AppData();
  AppData(const AppData&) = delete;
  AppData& operator=(const AppData&) = delete;

  Prefs& prefs() { return prefs_; }

 private:
  static std::string PrepareFolder(const std::string& flag);
  Prefs prefs_;
};

}  // namespace hm
