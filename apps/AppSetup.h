// Start-up shared by the apps: the data folder and the preference store in it.
#pragma once

#include <string>

#include "platform/Prefs.h"

namespace hm {

/// Picks and creates the data folder and installs a preference store backed by a file in it for as long
/// as this object lives.
class AppData {
 public:
  enum class Use {
    Player,   ///< someone playing: the player's own folder (DataDir::Resolve)
    Scratch,  ///< bot, replay and test runs: a fresh temporary folder, so they neither read nor spend the
              ///< player's saves; removed when this object goes
  };
  /// A folder named on purpose (--data-dir, else $HOLLOWMERE_DATA_DIR) wins for either use.
  AppData(const std::string& dataDirFlag, Use use);
  ~AppData();
  AppData(const AppData&) = delete;
  AppData& operator=(const AppData&) = delete;

  Prefs& prefs() { return prefs_; }
  /// The temporary folder made for a scratch run ("" otherwise); the data folder is inside it.
  const std::string& scratchRoot() const { return scratchRoot_; }

  /// The data folder for `use`, "" meaning a fresh temporary one.
  static std::string ChooseFolder(const std::string& flag, Use use, const char* (*getenv)(const char*));

 private:
  static std::string PrepareFolder(const std::string& flag, Use use, std::string& scratchRoot);
  std::string scratchRoot_;
  Prefs prefs_;
};

}  // namespace hm
