// A developer's walk through the shop, for pictures of it: once the menu is up and the shop has loaded,
// the I and A keys (a bonus and three thousand coins), then for four boxes a drag of the carousel one
// box on, a press of PAINT and a wait for the paint to finish, and last a press of WEAR. Every step is
// input a finger or a keyboard would give, fed frame by frame.
#pragma once

#include "platform/Input.h"

namespace hm {

class ShopTour {
 public:
  /// This frame's input (call once per frame, before the scene's tick).
  InputFrame Next();
  bool done() const { return step_ == Step::Done; }

 private:
  enum class Step { WaitMenu, Keys, Drag, Settle, WaitCoins, Paint, WaitPaint, Wear, Done };
  void Go(Step s) {
    step_ = s;
    frame_ = 0;
  }
  Step step_ = Step::WaitMenu;
  int frame_ = 0;
  int painted_ = 0;
  Vec2 from_{}, to_{};
};

}  // namespace hm
