/*
 * Holds the screen size and the queue of pending capture paths in statics shared by all callers.
 */
#include "platform/render/Screen.h"

#include <utility>

namespace hm {
namespace {
int g_width = 540;
int g_height = 960;
std::vector<std::string>& Requests() {
  static std::vector<std::string> r;
  return r;
}
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int width, int height) {
  // Sizes below 1 become 1, so dividing by either is defined.
  g_width = width > 0 ? width : 1;
  g_height = height > 0 ? height : 1;
}

void Screen::CaptureScreenshot(std::string path) { Requests().push_back(std::move(path)); }
// Takes the whole queue and leaves it empty, so a request is handed out once.
std::vector<std::string> Screen::TakeCaptureRequests() { return std::exchange(Requests(), {}); }
bool Screen::HasCaptureRequests() { return !Requests().empty(); }

}  // namespace hm
