// A bot that plays as a person would: it looks at the stairs ahead and the box's position and velocity,
// and presses, holds and releases the one button. It never moves the box itself. For each hop it tries
// every hold time on a simple ballistic model of the box and picks the one that lands best.
#pragma once

#include <vector>

#include "platform/Input.h"
#include "platform/Math.h"

namespace hm {

struct BotModel {
  float gravity = 9.81f;      ///< downward acceleration of the box while it is controlled
  float jumpForce = 7;        ///< vertical speed at take-off
  float moveSpeed = 5;        ///< horizontal speed in the air
  Vec2 boxSize{0.5f, 0.5f};   ///< the box's width and height
  float physicsStep = 0.02f;  ///< the fixed physics step
  float frameSeconds = 1.0f / 60;
  int maxHoldFrames = 40;
  /// The model of the game as the scene is tuned, at a frame time of `frameSeconds`.
  static BotModel FromTuning(float frameSeconds);
};

class Bot {
 public:
  explicit Bot(BotModel model) : model_(model) {}
  /// This frame's input, from what is on screen.
  InputFrame Decide();
  /// Frames pressed so far in this run (for the summary).
  int hops() const { return hops_; }

 private:
  enum class Outcome { Bump, Fall, Land };
  struct Plan {
    Outcome outcome = Outcome::Fall;
    float landY = 0;
    float support = 0;  // tread under the box at landing
    float room = 0;     // free tread ahead of the box at landing
  };
  Plan Simulate(Vec2 start, int holdFrames, const std::vector<Vec3>& stairs) const;

  BotModel model_;
  bool holding_ = false;
  int holdFor_ = 0;
  int heldFrames_ = 0;
  int cooldown_ = 0;
  int hops_ = 0;
};

}  // namespace hm
