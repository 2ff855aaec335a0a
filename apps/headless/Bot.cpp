#include "Bot.h"

#include <cmath>

#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "player/PlayerHead.h"

namespace hm {
namespace {
constexpr float kSkin = 0.01f;       // the body keeps this much away from surfaces
constexpr float kClearance = 0.03f;  // how far above a riser's top the box must pass
constexpr float kMinSupport = 0.13f; // tread under the box at landing: more than the edge probes need
}  // namespace

Bot::Plan Bot::Simulate(Vec2 start, int holdFrames, const std::vector<Vec3>& p) const {
  const float hw = model_.boxSize.x / 2 + kSkin, hh = model_.boxSize.y / 2;
  const float dt = model_.physicsStep;
  const float release = holdFrames * model_.frameSeconds;
  Vec2 pos = start;
  float vy = model_.jumpForce;
  bool released = false;
  Plan plan;
  // The first step after the tap still stands on the ground: it rises without moving sideways.
  bool firstStep = true;
  for (float t = 0; t < 4; t += dt) {
    if (!released && t >= release) {
      released = true;
      if (vy > 0) vy *= 0.01f;
    }
    vy -= model_.gravity * dt;
    Vec2 next{pos.x + (firstStep ? 0 : model_.moveSpeed * dt), pos.y + vy * dt};
    firstStep = false;
    for (size_t i = 1; i < p.size(); ++i) {
      Vec3 a = p[i - 1], b = p[i];
      if (a.x == b.x) {
        // A riser: reaching it with the box's bottom below its top is a bump.
        float top = std::max(a.y, b.y), bottom = std::min(a.y, b.y);
        bool crosses = pos.x + hw <= a.x + 1e-4f && next.x + hw > a.x;
        if (crosses && next.y - hh < top + kClearance && next.y + hh > bottom) {
          plan.outcome = Outcome::Bump;
          return plan;
        }
      } else if (vy < 0) {
        // A tread from above: the box rests on it when its right edge is over it.
        float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
        float right = next.x + hw;
        bool over = right > lo && next.x - hw < hi;
        if (over && pos.y - hh >= a.y - 1e-4f && next.y - hh <= a.y) {
          plan.outcome = Outcome::Land;
          plan.landY = a.y;
          plan.support = std::min(right, hi) - std::max(next.x - hw, lo);
          plan.room = hi - right;  // free tread ahead of the box, for the next hop's run-up
          return plan;
        }
      }
    }
    pos = next;
    if (pos.y < start.y - 20) break;
  }
  return plan;
}

InputFrame Bot::Decide() {
  InputFrame f;
  Player* player = Player::instance;
  LevelGenerator* level = LevelGenerator::instance;
  if (!player || !level || !GameManager::instance) return f;

  if (holding_) {
    ++heldFrames_;
    if (heldFrames_ >= holdFor_ || !player->canControl) {
      holding_ = false;
      f.up = true;
      cooldown_ = 2;
      return f;
    }
    f.held = true;
    return f;
  }
  if (cooldown_ > 0) {
    --cooldown_;
    return f;
  }
  const bool headOut = PlayerHead::instance && !PlayerHead::instance->hidden;
  if (GameManager::instance->gameOver || !player->canControl || !player->Grounded() || !headOut) return f;

  // Try every hold time; prefer landing on a higher step with the most room, then any safe landing.
  const Vec2 start = player->Position().xy();
  const auto& stairs = level->levelPoints();
  int best = -1;
  float bestScore = -1e9f;
  for (int hold = 1; hold <= model_.maxHoldFrames; ++hold) {
    Plan plan = Simulate(start, hold, stairs);
    if (plan.outcome != Outcome::Land || plan.support < kMinSupport) continue;
    const float stepUp = plan.landY - (start.y - model_.boxSize.y / 2);
    // Room ahead matters up to what the next hop needs; past that, prefer the nearer step.
    float score = std::min(plan.room, 0.6f) - 0.05f * stepUp;
    if (stepUp > 0.05f) score += 10;  // a new step scores
    if (score > bestScore) {
      bestScore = score;
      best = hold;
    }
  }
  if (best < 0) best = model_.maxHoldFrames / 2;  // nothing safe in view: hop and hope
  holding_ = true;
  holdFor_ = best;
  heldFrames_ = 0;
  ++hops_;
  f.down = true;
  f.held = true;
  return f;
}

}  // namespace hm
