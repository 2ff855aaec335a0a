// A driver's own code at the start and the end of every game tick, however many ticks a displayed frame
// holds: the input of a tick is decided and fed as it begins (the bot, a replay, a tour), and what the
// tick did is looked at or recorded as it ends.
#pragma once

#include <functional>

#include "platform/Scene.h"

namespace hm {

class TickHooks : public SceneSystem {
 public:
  explicit TickHooks(Scene& scene) : scene_(scene) { scene_.AddSystem(this); }
  ~TickHooks() override { scene_.RemoveSystem(this); }
  TickHooks(const TickHooks&) = delete;
  TickHooks& operator=(const TickHooks&) = delete;

  std::function<void()> begin, end;

  void BeginTick() override {
    if (begin) begin();
  }
  void EndTick() override {
    if (end) end();
  }

 private:
  Scene& scene_;
};

}  // namespace hm
