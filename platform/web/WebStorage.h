// The data folder of the web build: an in-memory folder copied to and from the browser's IndexedDB. The
// copy in is made once before the game starts. Each frame that changed files starts one transaction that
// writes just those files (a purchase writes the balance and the shop in one), so a reload or a navigation
// finds every change the game made before it; a hidden page copies at once too. Only the tab that holds
// the folder's Web Lock writes: a second tab plays on what it read, and saves nothing.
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
  /// Once a frame: starts a copy out of the files changed since the last one, when no copy is under way
  /// and the last began at least batchMs ago.
  static void Update(double nowMs);
  /// Starts a copy out now; if one is running, another follows it, so nothing written before this call
  /// is left out.
  static void Flush();
  /// No change waits and no copy is running: everything written so far is in IndexedDB (never in a tab
  /// that does not hold the folder).
  static bool Settled();
  /// This tab holds the folder (the Web Lock), so its changes are saved.
  static bool owner();
  /// Copies finished so far, and the last one's outcome.
  static int copiesDone();
  static bool lastCopyOk();

  /// How long changes gather before a copy (none: every frame's changes go at its end); tests lengthen it
  /// to see that hiding the page copies at once.
  static inline double batchMs = 0;

  /// Called by the page's script when a copy ends (not for game code).
  static void CopyEnded(bool ok);
  static void Loaded(bool ok, bool owner);
};

}  // namespace hm
