/*
 * Creates the WebGL context and keeps the canvas's size in both CSS pixels and device pixels,
 * which Fit measures and ToScreen uses to turn event positions into game pixels. Open comes first,
 * since it stores the selector Fit finds the element by.
 */
#include "platform/web/WebCanvas.h"

#include <emscripten/html5.h>

#include <cmath>

namespace hm {

bool WebCanvas::Open(const char* selector, std::string* error) {
  selector_ = selector;
  EmscriptenWebGLContextAttributes attr;
  emscripten_webgl_init_context_attributes(&attr);
  attr.alpha = EM_FALSE;
  attr.depth = EM_FALSE;
  attr.stencil = EM_TRUE;  // sprite masks
  attr.antialias = EM_FALSE;  // shapes bring their own smooth edges
  attr.premultipliedAlpha = EM_FALSE;
  attr.majorVersion = 1;
  attr.minorVersion = 0;
  attr.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context(selector, &attr);
  if (ctx <= 0) {
    if (error) *error = "WebGL is not available";
    return false;
  }
  emscripten_webgl_make_context_current(ctx);
  Fit();
  return true;
}

bool WebCanvas::Fit() {
  double w = 0, h = 0;
  emscripten_get_element_css_size(selector_.c_str(), &w, &h);
  const double ratio = emscripten_get_device_pixel_ratio();
  // An element without layout measures 0; 1 stands in, so ToScreen never divides by zero.
  cssWidth_ = w > 0 ? w : 1;
  cssHeight_ = h > 0 ? h : 1;
  int pw = static_cast<int>(std::lround(cssWidth_ * ratio));
  int ph = static_cast<int>(std::lround(cssHeight_ * ratio));
  if (pw < 1) pw = 1;
  if (ph < 1) ph = 1;
  // Setting a canvas's size clears it even when the numbers are the same, so an unchanged size
  // stops here.
  if (pw == width_ && ph == height_) return false;
  width_ = pw;
  height_ = ph;
  emscripten_set_canvas_element_size(selector_.c_str(), pw, ph);
  return true;
}

void WebCanvas::ToScreen(double cssX, double cssY, float& x, float& y) const {
  x = static_cast<float>(cssX * width_ / cssWidth_);
  // With a CSS height of 400 and a buffer 800 high, cssY 100 gives (400 - 100) * 800 / 400 = 600.
  y = static_cast<float>((cssHeight_ - cssY) * height_ / cssHeight_);
}

}  // namespace hm
