// Puts an obstacle on one of two layers depending on whether the box is in the rift.
#pragma once

#include <string>

#include "platform/Component.h"

namespace hm {

class LayerSwitch : public Behaviour<LayerSwitch> {
 public:
  std::string defaultLayer = "Obstacle";
  std::string riftLayer = "Player";

  void Start() override;
  void Update() override;

 private:
  int default_ = 0, rift_ = 0;  // resolved once
};

}  // namespace hm
