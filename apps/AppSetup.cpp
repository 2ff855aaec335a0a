#include "apps/AppSetup.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
  // The last resort of DataDir::Resolve, a folder relative to wherever the game was started from.
  const char* (*noEnvironment)(const char*) = [](const char*) -> const char* { return nullptr; };
  if (use == Use::Player && DataDir::Named(flag).empty() && folder == DataDir::Resolve("", noEnvironment))
    Log::Write("Data folder: neither $XDG_DATA_HOME nor $HOME is set, so saves go to ./" + folder);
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

std::string CheckPlayerName(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  const size_t last = name.find_last_not_of(' ');
  const size_t length = first == std::string::npos ? 0 : last - first + 1;
  bool plain = length >= 1 && length <= 16;
  for (size_t i = first; plain && i <= last; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    plain = c < 0x80 && (std::isalnum(c) || c == ' ' || c == '_' || c == '-' || c == '.');
  }
  return plain ? std::string() : std::string("--player-name wants 1 to 16 letters, digits, spaces, _ - .");
}

std::string CheckWritableFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) return path + ": a folder";
  const std::string parent = FileIO::Parent(path);
  const std::string folder = parent.empty() ? std::string(".") : parent;
  std::string why;
  if (!fs::is_directory(folder, ec)) why = "no folder " + folder;
  // Every write goes to a temporary file beside the target, so the folder must take new files.
  else if (::access(folder.c_str(), W_OK | X_OK) != 0) why = folder + ": " + std::strerror(errno);
  return why.empty() ? why : path + ": " + why;
}

std::string CheckDataFolder(const std::string& flag, AppData::Use use) {
  const std::string folder = AppData::ChooseFolder(flag, use, &SystemGetenv);
  if (folder.empty()) return "";
  std::error_code ec;
  if (std::filesystem::exists(folder, ec) && !std::filesystem::is_directory(folder, ec))
    return "the data folder " + folder + " is not a folder";
  if (!FileIO::MakeDirs(folder)) return "the data folder " + folder + " cannot be made";
  return "";
}

int StatusAfterSaves(int status, const char* app) {
  const int failed = FileIO::FailedWrites();
  if (failed == 0 || status != 0) return status;
  std::fprintf(stderr, "%s: %d file%s could not be written (the lines above say which and why)\n", app, failed,
               failed == 1 ? "" : "s");
  return 1;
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
