#include "apps/AppSetup.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DataDir.h"
#include "platform/FileIO.h"
#include "platform/FolderLock.h"
#include "platform/Log.h"
#include "platform/services/DesktopShare.h"
#include "platform/services/LocalGames.h"
#include "scene/ServiceScene.h"

namespace hm {
namespace {
const char* SystemGetenv(const char* name) { return std::getenv(name); }
constexpr const char* kScratchPrefix = "hollowmere-";
}  // namespace

std::string AppData::ChooseFolder(const std::string& flag, Use use, const char* (*getenv)(const char*)) {
  if (std::string named = DataDir::Named(flag, getenv); !named.empty()) return named;
  return use == Use::Scratch ? std::string() : DataDir::Resolve(flag, getenv);
}

int AppData::RemoveStaleScratch(const std::string& tmpRoot, long unclaimedSeconds) {
  int removed = 0;
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (const auto& e : std::filesystem::directory_iterator(tmpRoot, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() != std::strlen(kScratchPrefix) + 6 || name.rfind(kScratchPrefix, 0) != 0) continue;
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A scratch run holds its root from the moment it is made; one killed before that left it empty.
    const bool claimed = ::access((e.path().string() + "/" + FolderLock::kFileName).c_str(), F_OK) == 0;
    if (claimed ? FolderLock::Held(e.path().string())
                : !std::filesystem::is_empty(e.path(), ec) || now - e.last_write_time(ec) < std::chrono::seconds(unclaimedSeconds))
      continue;  // a run under way, or not a scratch run's
    std::filesystem::remove_all(e.path(), ec);
    if (!ec) ++removed;
  }
  return removed;
}

std::string AppData::PrepareFolder(const std::string& flag, Use use, std::string& scratchRoot, FolderLock& scratchLock) {
  std::string folder = ChooseFolder(flag, use, &SystemGetenv);
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string root = tmp && *tmp == '/' ? tmp : "/tmp";
    // What killed runs left: nobody else removes it.
    RemoveStaleScratch(root);
    std::string pattern = root + "/" + kScratchPrefix + "XXXXXX";
    if (mkdtemp(pattern.data())) {
      scratchRoot = pattern;
      // Held for the whole run: a root that nobody holds is a killed run's, for the next run to remove.
      scratchLock.Acquire(scratchRoot);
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
  std::string path = PrepareFolder(dataDirFlag, use, scratchRoot_, scratchLock_);
  if (!path.empty()) prefs_ = Prefs(path);
  Prefs::Install(&prefs_);
}

AppData::~AppData() {
  Prefs::Install(nullptr);
  prefs_ = Prefs();  // lets go of the folder before it goes
  if (!scratchRoot_.empty()) {
    FileIO::SetScratchFolder("");
    scratchLock_.Release();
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
