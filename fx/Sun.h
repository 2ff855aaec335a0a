// A decoration turned to a random angle when the scene asks.
#pragma once

#include "platform/Component.h"

namespace hm {

class Sun : public Behaviour<Sun> {
 public:
  void Rotate();
  float angle() const { return angle_; }

 private:
  float angle_ = 0;
};

}  // namespace hm
