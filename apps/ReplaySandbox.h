// A replay inside an app that also has a player: while one of these lives, what a replayed run would
// read or write of the player's (the preferences, the data folder, the games service, the share sheet,
// the ad service) is swapped for fresh stand-ins, as a headless replay has them, so a replay neither
// depends on the player's saves nor spends them (a best, coins, a shop purchase). Everything is put back
// when it goes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Prefs.h"

namespace hm {

class AdService;
class AudioDevice;
struct InputScript;
class GamesClient;
class ShareSheet;

class ReplaySandbox {
 public:
  /// For a replay of `script`: its ad service (InputScript::ads) and its mode, whatever the player's is.
  explicit ReplaySandbox(const InputScript& script);
  ~ReplaySandbox();
  ReplaySandbox(const ReplaySandbox&) = delete;
  ReplaySandbox& operator=(const ReplaySandbox&) = delete;

 private:
  Prefs* prefsBefore_;
  std::string dataDirBefore_;
  GamesClient* gamesBefore_;
  ShareSheet* shareBefore_;
  AdService* adsBefore_;
  AudioDevice* soundBefore_;  // a replay makes no sound; the app's device is back after it
  std::optional<float> modeBefore_;
  Prefs prefs_;  // in memory: nothing a replay stores outlives it
  std::string folder_;  // a fresh temporary data folder, removed at the end
  std::unique_ptr<AdService> ads_;
};

}  // namespace hm
