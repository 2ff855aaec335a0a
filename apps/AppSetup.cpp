#include "apps/AppSetup.h"

#include <cstdlib>
#include <filesystem>

#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/services/DesktopShare.h"
#include "platform/services/LocalGames.h"
#include "scene/ServiceScene.h"

namespace hm {
namespace {
const char* SystemGetenv(const char* name) { return std::getenv(name); }
}  // namespace

std::string AppData::ChooseFolder(const std::string& flag, Use use, const char* (*getenv)(const char*)) {
  if (std::string named = DataDir::Named(flag, getenv); !named.empty()) return named;
  return use == Use::Scratch ? std::string() : DataDir::Resolve(flag, getenv);
}

std::string AppData::PrepareFolder(const std::string& flag, Use use, std::string& scratchRoot) {
  std::string folder = ChooseFolder(flag, use, &SystemGetenv);
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/hollowmere-XXXXXX";
    if (mkdtemp(pattern.data())) {
      scratchRoot = pattern;
      FileIO::SetScratchFolder(scratchRoot);
      // The data folder one level down, as a named one is: what sits beside it is removed with the rest.
      folder = scratchRoot + "/data";
    } else {
      Log::Write("No temporary data folder (" + pattern + "); saved data stays in memory");
      return "";
    }
  }
  DataDir::Set(folder);
  if (!FileIO::MakeDirs(DataDir::Path())) Log::Write("Data folder not usable: " + DataDir::Path());
  return DataDir::Path() + "/" + Prefs::kFileName;
}

AppData::AppData(const std::string& dataDirFlag, Use use) {
  std::string path = PrepareFolder(dataDirFlag, use, scratchRoot_);
  if (!path.empty()) prefs_ = Prefs(path);
  Prefs::Install(&prefs_);
}

AppData::~AppData() {
  Prefs::Install(nullptr);
  prefs_ = Prefs();  // lets go of the folder before it goes
  if (!scratchRoot_.empty()) {
    FileIO::SetScratchFolder("");
    std::error_code ec;
    std::filesystem::remove_all(scratchRoot_, ec);
  }
}

std::string CheckScoresServer(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0 ? std::string()
                                                                        : std::string("--scores-server wants http://HOST:PORT");
}

AppServices::AppServices(bool refuseSignIn, bool desktopShare) {
  LocalGames::Settings settings;
  if (!DataDir::Path().empty()) settings.path = DataDir::Path() + "/" + LocalGames::kFileName;
  settings.refuseSignIn = refuseSignIn;
  games_ = std::make_unique<LocalGames>(AppConfig::Catalogue(), std::move(settings));
  GamesClient::Install(games_.get());
  if (desktopShare) {
    share_ = std::make_unique<DesktopShare>();
    ShareSheet::Install(share_.get());
  }
}

AppServices::~AppServices() {
  GamesClient::Install(nullptr);
  if (share_) ShareSheet::Install(nullptr);
}

}  // namespace hm
