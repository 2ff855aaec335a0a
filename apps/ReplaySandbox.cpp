/*
 * Swaps process-wide services and settings for private ones on construction and puts the earlier
 * ones back on destruction. The initializer list records what is installed before the body
 * replaces it, so nested sandboxes must end in the reverse order of their making.
 */
#include "apps/ReplaySandbox.h"

#include <cstdlib>
#include <filesystem>

#include "apps/headless/HeadlessRun.h"
#include "flow/ModHud.h"
#include "platform/AudioSource.h"
#include "platform/InputScript.h"
#include "platform/DataDir.h"
#include "platform/services/AdService.h"
#include "platform/services/GamesClient.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/ShareSheet.h"

namespace hm {

ReplaySandbox::ReplaySandbox(const InputScript& script)
    : prefsBefore_(&Prefs::Current()),
      dataDirBefore_(DataDir::Path()),
      gamesBefore_(&GamesClient::Current()),
      shareBefore_(&ShareSheet::Current()),
      adsBefore_(&AdService::Current()),
      soundBefore_(&AudioDevice::Current()),
      modeBefore_(ModHud::forcedMode) {
  // Results still on their way belong to the scene that asked for them.
  ServiceCalls::Clear();
  Prefs::Install(&prefs_);
  std::error_code ec;
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/hollowmere-replay-XXXXXX";
  if (mkdtemp(pattern.data())) folder_ = pattern;
  // If no temporary folder could be made, the data folder is set to empty rather than left at the
  // player's.
  DataDir::Set(folder_.empty() ? folder_ : folder_ + "/data");
  if (!folder_.empty()) std::filesystem::create_directories(folder_ + "/data", ec);
  GamesClient::Install(nullptr);  // signed out: the replayed run's score goes nowhere
  ShareSheet::Install(nullptr);   // the one that only logs
  ads_ = MakeAdService(script.ads);
  AdService::Install(ads_.get());
  ModHud::forcedMode = script.mode;
  AudioDevice::Install(nullptr);
}

ReplaySandbox::~ReplaySandbox() {
  // Results the replay asked for must not reach the scene that comes after it.
  ServiceCalls::Clear();
  ModHud::forcedMode = modeBefore_;
  AudioDevice::Install(soundBefore_);
  // The installed pointers must leave ads_ and prefs_ here, because those members are destroyed
  // right after this body.
  AdService::Install(adsBefore_);
  ShareSheet::Install(shareBefore_);
  GamesClient::Install(gamesBefore_);
  DataDir::Set(dataDirBefore_);
  Prefs::Install(prefsBefore_);
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

}  // namespace hm
