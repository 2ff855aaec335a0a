/*
 * Prepares an app's start and undoes it at the end: it picks the data folder, opens a preference
 * store there, installs the services and checks command-line values. AppData has to be made before
 * AppServices, which reads the folder left in DataDir to place its own file. CheckDataFolder goes
 * through the same ChooseFolder as AppData, so both settle on the same path. The check functions
 * return an empty string for a good value and a message otherwise. A run without a named folder
 * that asks for scratch use gets a locked temporary root, after roots left by dead runs are
 * cleared.
 */
#include "apps/AppSetup.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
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
// std::getenv returns char*, so its own address would not fit the const char* (*)(const char*)
// parameter.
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
    // mkdtemp swaps six X's for six characters, so a root's name has 11 + 6 = 17. The length test
    // also passes over longer names with the same prefix, such as a replay sandbox's 24.
    if (name.size() != std::strlen(kScratchPrefix) + 6 || name.rfind(kScratchPrefix, 0) != 0) continue;
    struct stat st {};
    // lstat does not follow links, so a symbolic link fails the directory test and its target is
    // left alone. Folders of other users are skipped too.
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A scratch run holds its root from the moment it is made; one killed before that left it empty.
    const bool claimed = ::access((e.path().string() + "/" + FolderLock::kFileName).c_str(), F_OK) == 0;
    // With a lock file present, the lock alone decides. Without one the root must be empty and old
    // enough: at the default 600 seconds, an empty root made 30 seconds ago stays, as its run may
    // be about to take the lock.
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
    // mkdtemp writes the chosen name into pattern itself, which is why pattern is the root
    // afterwards.
    if (mkdtemp(pattern.data())) {
      scratchRoot = pattern;
      // Held for the whole run: a root that nobody holds is a killed run's, for the next run to remove.
      scratchLock.Acquire(scratchRoot);
      FileIO::SetScratchFolder(scratchRoot);
      // The data folder one level down, as a named one is: what sits beside it is removed with the rest.
      folder = scratchRoot + "/data";
    } else {
      Log::Write("No temporary data folder (" + pattern + "); saved data stays in memory");
      // An empty path makes the constructor keep its default Prefs; DataDir is not set.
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
  std::string path = PrepareFolder(dataDirFlag, use, scratchRoot_, scratchLock_);
  if (!path.empty()) prefs_ = Prefs(path);
  Prefs::Install(&prefs_);
}

AppData::~AppData() {
  // Uninstalled first, so that nobody is handed the store while it is being replaced.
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

std::string CheckPlayerName(const std::string& name) {
  const size_t first = name.find_first_not_of(' ');
  const size_t last = name.find_last_not_of(' ');
  // For "  Ann B " first is 2 and last is 6, giving 5 characters. A name of spaces alone gives
  // npos and length 0, so plain is false and the loop never indexes with npos.
  const size_t length = first == std::string::npos ? 0 : last - first + 1;
  bool plain = length >= 1 && length <= 16;
  for (size_t i = first; plain && i <= last; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The range test comes before isalnum, whose answer for higher bytes depends on the locale. It
    // refuses the bytes of an accented letter in UTF-8.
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
  // A status that already reports trouble is kept: 3 stays 3, while 0 with two failed writes
  // becomes 1.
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
  // Uninstalled before the members are destroyed, so no installed pointer outlives its service.
  // The share sheet is touched only if this object put one there.
  GamesClient::Install(nullptr);
  if (share_) ShareSheet::Install(nullptr);
}

}  // namespace hm
