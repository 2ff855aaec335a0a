// An SDL2 window with an OpenGL ES 2 context (stencil included), or the same without a display through
// SDL's offscreen video driver, for tests, screenshots and benchmarks.
#pragma once

#include <string>

struct SDL_Window;

namespace hm {

struct WindowOptions {
  int width = 540, height = 960;  ///< window size in screen coordinates (portrait)
  bool offscreen = false;         ///< no display: SDL's offscreen driver
  bool resizable = true;
  /// Multisampling (0 = off; falls back to off where not offered). Off by default: sprites, text and
  /// lines bring their own smooth edges, and on a software rasteriser every sample costs CPU time; only
  /// the edges of sprite masks gain from it.
  int samples = 0;
  const char* title = "Hollowmere";
};

class GLWindow {
 public:
  GLWindow() = default;
  ~GLWindow();
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  /// Opens the window and makes its context current. False with `error` set when no GL can be had.
  bool Open(const WindowOptions& options, std::string* error = nullptr);
  void Close();
  bool isOpen() const { return window_ != nullptr; }
  void Swap();
  /// The drawable size in pixels (larger than the window size on high-DPI screens).
  void DrawableSize(int& width, int& height) const;
  void ToggleFullscreen();
  SDL_Window* sdl() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool sdlStarted_ = false;
  bool offscreen_ = false;
};

}  // namespace hm
