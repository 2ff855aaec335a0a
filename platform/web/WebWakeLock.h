// Keeps a phone's screen on during a run (the Screen Wake Lock API): asked for while the game wants it,
// let go in the menu. The browser drops the lock whenever the page is hidden; it is asked for again
// when the page is shown. Where the browser has no such API, or refuses (a battery saver), the screen
// sleeps as it would.
#pragma once

namespace hm {

class WebWakeLock {
 public:
  WebWakeLock() = delete;
  /// The screen should stay on (a run) or may sleep (the menu, the quit screen).
  static void Want(bool on);
  static bool wanted() { return wanted_; }

 private:
  static inline bool wanted_ = false;
};

}  // namespace hm
