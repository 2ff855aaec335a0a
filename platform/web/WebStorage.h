// The data folder of the web build: an in-memory folder copied to and from the browser's IndexedDB. The
// copy in is made once before the game starts; copies out are batched (files change in bursts: a purchase
// writes the balance and the shop together), and one is made at once when the page is hidden, since a
// hidden page may be closed without another word.
#pragma once

#include <string>

namespace hm {

class WebStorage {
 public:
  WebStorage() = delete;

  /// Mounts IndexedDB at `root`, copies it in and then calls `ready` (from the browser's event loop).
  static void Mount(const std::string& root, void (*ready)());
  /// Notes that a file in the folder changed (FileIO's change observer).
  static void NoteChange(const std::string& path);
  /// Once a frame: starts a copy out when changes wait and the last copy (or the copy in) began at least
  /// batchMs ago.
  static void Update(double nowMs);
  /// Starts a copy out now; if one is running, another follows it, so nothing written before this call
  /// is left out.
  static void Flush();
  /// No change waits and no copy is running: everything written so far is in IndexedDB.
  static bool Settled();
  /// Copies finished so far, and the last one's outcome.
  static int copiesDone();
  static bool lastCopyOk();

  /// How long changes gather before a copy; tests lengthen it to see that hiding the page copies at once.
  static inline double batchMs = 1000;

  /// Called by the page's script when a copy ends (not for game code).
  static void CopyEnded(bool ok);
  static void Loaded(bool ok);
};

}  // namespace hm
