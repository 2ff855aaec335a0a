// The GL tests' window: offscreen, of a fixed size, exact pixels (no multisampling), with the renderer on
// it, as the apps open theirs.
#pragma once

#include <string>

#include "platform/gl/GLRenderer.h"
#include "platform/gl/GLWindow.h"

namespace hm::test {

/// Opens `window` at `width` x `height` and starts `renderer` on it; false, with `error` saying which
/// failed and why, when there is no offscreen GL ES 2 context here.
inline bool OpenOffscreen(GLWindow& window, GLRenderer& renderer, int width, int height, std::string& error) {
  WindowOptions o;
  o.width = width;
  o.height = height;
  o.offscreen = true;
  o.resizable = false;
  o.samples = 0;
  if (!window.Open(o, &error)) {
    error = "no offscreen GL ES 2 context: " + error;
    return false;
  }
  return renderer.Init(nullptr, &error);
}

}  // namespace hm::test
