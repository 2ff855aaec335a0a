// Start-up shared by the apps: the data folder and the preference store in it.
#pragma once

#include <memory>
#include <string>

#include "platform/FolderLock.h"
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

  /// Removes the temporary folders of scratch runs that were killed (a replay worker at its time limit):
  /// the roots of scratch runs under `tmpRoot` that nobody holds any more (each run holds its own for as
  /// long as it lasts), and empty ones older than `unclaimedSeconds` (a run killed as it made its root).
  /// Returns how many went.
  static int RemoveStaleScratch(const std::string& tmpRoot, long unclaimedSeconds = 600);
  /// The data folder for `use`, "" meaning a fresh temporary one.
  static std::string ChooseFolder(const std::string& flag, Use use, const char* (*getenv)(const char*));

 private:
  static std::string PrepareFolder(const std::string& flag, Use use, std::string& scratchRoot, FolderLock& scratchLock);
  std::string scratchRoot_;
  FolderLock scratchLock_;
  Prefs prefs_;
};

/// The check of a --scores-server value, for every app that takes one: "" for an http:// or https://
/// address, else what is wrong.
std::string CheckScoresServer(const std::string& url);
/// The check of a --player-name value: "" when, trimmed of spaces, it holds 1 to 16 letters, digits,
/// spaces, `_`, `-` or `.` (what the score server takes), else what is wrong.
std::string CheckPlayerName(const std::string& name);
/// "" when a file can be written at `path` (its folder exists and takes files, and the path is no
/// folder), else why not: an output named on the command line is checked before a run is spent on it.
std::string CheckWritableFile(const std::string& path);
/// Makes the data folder `use` would pick (a named one, or the player's own; a scratch run's temporary
/// folder is left to AppData). "" when it is a folder afterwards, else why it cannot be used: the app
/// then stops before it writes anything anywhere.
std::string CheckDataFolder(const std::string& flag, AppData::Use use);
/// An app's exit status once it is done: `status`, or 1 (with one line on stderr, after `app`'s name)
/// when a save failed on the way and `status` says nothing worse.
int StatusAfterSaves(int status, const char* app);

class LocalGames;
class DesktopShare;

/// The outside services of a computer, installed for as long as this object lives: the local games
/// service (its file in the data folder in use when this is made) and, for someone playing, the desktop's
/// share sheet (a scratch run keeps the one that only logs, so it leaves the pictures folder alone).
class AppServices {
 public:
  AppServices(bool refuseSignIn, bool desktopShare);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;
  /// The local games service installed.
  LocalGames* games() { return games_.get(); }

 private:
  std::unique_ptr<LocalGames> games_;
  std::unique_ptr<DesktopShare> share_;
};

}  // namespace hm
