// Read access to the current scene's clocks for game code.
#pragma once

#include <cstdint>
#include <string>

namespace hm {

class Time {
 public:
  static float deltaTime();
  static float unscaledDeltaTime();
  static float time();
  static float unscaledTime();
  static float timeScale();
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static uint64_t frameCount();
};

/// App-level requests the game makes of the platform.
class Application {
 public:
  static void SetTargetFrameRate(int fps);
  static int targetFrameRate();
  /// Asks the app to close after this frame.
  static void Quit();
  static bool quitRequested();
  /// Reloads the current scene from scratch at the end of this frame (Scene::RequestReload).
  static void ReloadScene();
  /// Opens `url` with the system's link handler (LinkOpener).
  static void OpenURL(const std::string& url);
};

}  // namespace hm
