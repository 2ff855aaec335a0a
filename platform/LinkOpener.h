// Opens links (the store page) with the system's opener. The default only writes a log line: headless
// runs, tests and bots never start programs. The desktop app installs the system opener, which starts
// `program` (xdg-open) directly, without a shell, with the link as its one argument, so nothing in a
// link is ever read as a command. A failure to start, or the opener exiting with an error, is a log line.
#pragma once

#include <string>

namespace hm {

class LinkOpener {
 public:
  LinkOpener() = delete;

  /// The program the system opener starts, looked up on PATH.
  static inline std::string program = "xdg-open";

  /// Opens `url`: with the system opener when installed, else one log line "Open link: URL".
  static void Open(const std::string& url);
  /// Starts `program` for every later Open (true), or goes back to logging only (false).
  static void UseSystemOpener(bool on);
  static bool usingSystemOpener();

  /// Starts `prog` with `argument` as its only argument (posix_spawnp, no shell) and does not wait for
  /// it. False and `error` when it could not be started.
  static bool Spawn(const std::string& prog, const std::string& argument, std::string& error);
  /// Collects the programs started that have ended, logging each that failed; with `block`, waits for all.
  /// Returns how many were collected.
  static int Reap(bool block);
};

}  // namespace hm
