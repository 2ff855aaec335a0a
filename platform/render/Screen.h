// The screen as the game sees it: its size in pixels (set by the app when the window opens or changes)
// and screen capture requests, which the renderer fulfils after drawing the current frame.
#pragma once

#include <string>
#include <vector>

namespace hm {

class Screen {
 public:
  static int width();
  static int height();
  /// Called by the app with the drawable size in pixels.
  static void SetSize(int width, int height);

  /// Asks for the frame being drawn to be written to `path` as a PNG once it is complete.
  static void CaptureScreenshot(std::string path);
  /// The requests not yet fulfilled (the renderer takes them).
  static std::vector<std::string> TakeCaptureRequests();
  static bool HasCaptureRequests();
};

}  // namespace hm
