// A short buzz of the device, for a hit. The default does nothing (desktops, tests, headless runs); an
// app on a device that can buzz installs its own. Output only: nothing the game decides depends on it.
#pragma once

namespace hm {

class Haptics {
 public:
  Haptics() = delete;
  /// The app's buzz, `ms` milliseconds long (null: none).
  static void Install(void (*buzz)(int ms));
  /// Buzzes for `ms` milliseconds, where the app can.
  static void Buzz(int ms);
  /// Buzzes asked for since the program started, for tests.
  static int asked() { return asked_; }

 private:
  static inline void (*buzz_)(int) = nullptr;
  static inline int asked_ = 0;
};

}  // namespace hm
