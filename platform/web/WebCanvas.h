// The page's canvas: a WebGL 1 context (what GL ES 2 code draws through), its drawing buffer kept at the
// element's CSS size times the device pixel ratio, so the game draws one pixel per device pixel. The page
// lays the element out inside the safe-area insets; the size here is whatever that layout gives.
#pragma once

#include <string>

namespace hm {

class WebCanvas {
 public:
  /// `selector` names the canvas element ("#canvas"). False with `error` set when there is no WebGL.
  bool Open(const char* selector, std::string* error);
  /// Matches the drawing buffer to the element's size and the pixel ratio; true when it changed.
  bool Fit();
  int width() const { return width_; }
  int height() const { return height_; }
  /// CSS pixels of the element (what pointer events measure in).
  double cssWidth() const { return cssWidth_; }
  double cssHeight() const { return cssHeight_; }
  /// Event coordinates relative to the element (CSS pixels, origin top-left) to the game's screen
  /// pixels (origin bottom-left).
  void ToScreen(double cssX, double cssY, float& x, float& y) const;

 private:
  std::string selector_;
  int width_ = 0, height_ = 0;
  double cssWidth_ = 1, cssHeight_ = 1;
};

}  // namespace hm
