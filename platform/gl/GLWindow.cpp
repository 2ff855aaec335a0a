#include "platform/gl/GLWindow.h"

#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdlib>

namespace hm {

GLWindow::~GLWindow() { Close(); }

bool GLWindow::Open(const WindowOptions& options, std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + SDL_GetError();
    Close();
    return false;
  };
  if (options.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // Through EGL on X11 as well, so the ES context comes from the same place everywhere.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video");
  sdlStarted_ = true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
  // With multisampling first; where the driver offers none, again without.
  for (int samples : {options.samples, 0}) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    window_ = SDL_CreateWindow(options.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                               options.height, flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (context_) break;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (samples == 0) break;
  }
  if (!window_) return fail("window");
  if (!context_) return fail("GL ES 2 context");
  if (SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)) != 0) return fail("GL context current");
  SDL_GL_SetSwapInterval(0);  // the app paces itself; swap intervals are not honoured everywhere
  offscreen_ = options.offscreen;
  return true;
}

void GLWindow::Close() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  sdlStarted_ = false;
}

void GLWindow::Swap() {
  if (!window_) return;
  SDL_GL_SwapWindow(window_);
  // Swapping an offscreen (pbuffer) surface does nothing, not even end the frame: without a flush the
  // driver holds on to every frame's buffers and memory grows without bound.
  if (offscreen_) glFlush();
}

void GLWindow::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GLWindow::ToggleFullscreen() {
  if (!window_) return;
  bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace hm
