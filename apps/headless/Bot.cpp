#include "Bot.h"

#include <cmath>

#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"
#include "player/PlayerHead.h"

namespace hm {

BotModel BotModel::FromTuning(float frameSeconds) {
  const GameTuning& t = GameTuning::Default();
  BotModel m;
  m.gravity = t.gravity;
  m.jumpForce = t.jumpForce;
  m.moveSpeed = t.moveSpeed;
  m.boxSize = t.boxSize;
  m.physicsStep = t.physicsStep;
  m.frameSeconds = frameSeconds;
  return m;
}

namespace {
constexpr float kSkin = 0.01f;       // the body keeps this much away from surfaces
constexpr float kClearance = 0.03f;  // how far above a riser's top the box must pass
constexpr float kMinSupport = 0.13f; // tread under the box at landing: more than the edge probes need
}  // namespace

Bot::Plan Bot::Simulate(Vec2 start, int holdFrames, const std::vector<Vec3>& p) const {
  // The hop frame by frame on the game's own schedule: physics steps of fixed length whenever the frame
  // clock passes them, then the frame's control step. The press acts in the control step of frame 0,
  // the release in that of frame `holdFrames`; the box walks only once a step found it off the ground.
  const float hw = model_.boxSize.x / 2 + kSkin, hh = model_.boxSize.y / 2;
  const Clock& clock = Scene::Current().clock();
  const double step = clock.fixedDeltaTime;
  double fixedTime = clock.fixedTime, frameTime = clock.frameTime;
  Vec2 pos = start;
  float vy = 0, walk = 0;
  bool grounded = true;
  Plan plan;
  for (int frame = 0; frame < 240; ++frame) {
    frameTime += model_.frameSeconds;
    while (fixedTime + step <= frameTime + 1e-9) {
      fixedTime += step;
      const float dt = static_cast<float>(step);
      vy -= model_.gravity * dt;
      if (frame == 0) vy = 0;  // still standing: the hop starts in this frame's control step
      grounded = frame == 0;
      Vec2 next{pos.x + walk * dt, pos.y + vy * dt};
      for (size_t i = 1; i < p.size(); ++i) {
        const Vec3 a = p[i - 1], b = p[i];
        if (a.x == b.x) {
          // A riser: reaching it with the box's bottom below its top is a bump.
          const float top = std::max(a.y, b.y), bottom = std::min(a.y, b.y);
          const bool crosses = pos.x + hw <= a.x + 1e-4f && next.x + hw > a.x;
          if (crosses && next.y - hh < top + kClearance && next.y + hh > bottom) {
            plan.outcome = Outcome::Bump;
            return plan;
          }
        } else if (vy < 0) {
          // A tread from above: the box rests on it while any of its width is over it.
          const float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
          const float left = next.x - hw, right = next.x + hw;
          if (right > lo && left < hi && pos.y - hh >= a.y - 1e-4f && next.y - hh <= a.y) {
            plan.outcome = Outcome::Land;
            plan.landY = a.y;
            plan.support = std::min(right, hi) - std::max(left, lo);
            plan.room = hi - right;  // free tread ahead of the box, for the next hop's run-up
            return plan;
          }
        }
      }
      pos = next;
    }
    // The control step.
    walk = grounded ? 0 : model_.moveSpeed;
    if (frame == 0) vy = model_.jumpForce;
    if (frame == holdFrames && vy > 0) vy *= 0.01f;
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
