#include "Bot.h"

#include <algorithm>
#include <cmath>

#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"
#include "player/PlayerHead.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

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
constexpr float kMargin = 0.08f;     // room kept between the box and an obstacle
constexpr float kLookAhead = 0.7f;   // seconds an obstacle's motion is carried forward; past that, it stays
constexpr float kStandAfter = 0.35f; // seconds after a landing the spot must stay clear
constexpr float kSight = 6;          // obstacles this far ahead of the box (or 2 behind) are looked at
constexpr int kPatience = 240;       // frames to wait for an obstacle to clear before hopping anyway

// Every enabled collider in an obstacle's objects, depth first.
template <class Visit>
void ForEachCollider(Transform& t, Visit&& visit) {
  if (!t.gameObject().activeSelf()) return;
  for (const auto& c : t.gameObject().components())
    if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->enabled()) visit(*col);
  for (Transform* child : t.children()) ForEachCollider(*child, visit);
}
}  // namespace

void Bot::LookAtObstacles(Vec2 box) {
  // What a player sees: where each part of each obstacle near the box is, and how it moved since the
  // last frame.
  lastDangers_.swap(dangers_);
  dangers_.clear();
  LevelGenerator* level = LevelGenerator::instance;
  if (!level) return;
  const float dt = model_.frameSeconds;
  for (const auto& o : level->obstacles()) {
    if (!o || !o->gameObject().activeInHierarchy()) continue;
    const float x = o->position().x;
    if (x < box.x - 2 || x > box.x + kSight) continue;
    ForEachCollider(*o, [&](Collider& col) {
      Danger d;
      if (!col.WorldBounds(d.lo, d.hi)) return;
      d.id = &col;
      d.falls = col.attachedRigidbody() && col.attachedRigidbody()->bodyType() == BodyType::Dynamic;
      for (const Danger& was : lastDangers_)
        if (was.id == d.id) d.velocity = ((d.lo + d.hi) - (was.lo + was.hi)) * (0.5f / dt);
      dangers_.push_back(d);
    });
  }
}

bool Bot::Meets(Vec2 centre, float seconds) const {
  const float t = std::min(seconds, kLookAhead);
  const float hw = model_.boxSize.x / 2 + kMargin, hh = model_.boxSize.y / 2 + kMargin;
  for (const Danger& d : dangers_) {
    Vec2 shift = d.velocity * t;
    if (d.falls) shift.y -= 0.5f * model_.gravity * t * t;
    const Vec2 lo = d.lo + shift, hi = d.hi + shift;
    if (centre.x + hw > lo.x && centre.x - hw < hi.x && centre.y + hh > lo.y && centre.y - hh < hi.y) return true;
  }
  return false;
}

bool Bot::HopMeetsDanger(const Plan& plan) const {
  for (size_t i = 0; i < path_.size(); ++i)
    if (Meets(path_[i], static_cast<float>(i) * model_.frameSeconds)) return true;
  const float landed = static_cast<float>(plan.frames) * model_.frameSeconds;
  for (float t = 0; t <= kStandAfter; t += 0.05f)
    if (Meets(plan.landing, landed + t)) return true;
  return false;
}

Bot::Plan Bot::Simulate(Vec2 start, int holdFrames, const std::vector<Vec3>& p) {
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
  path_.clear();
  for (int frame = 0; frame < 240; ++frame) {
    path_.push_back(pos);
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
            plan.landing = {next.x, a.y + hh + kSkin};
            plan.frames = frame;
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
  const Vec2 start = player->Position().xy();
  LookAtObstacles(start);
  const bool headOut = PlayerHead::instance && !PlayerHead::instance->hidden;
  if (GameManager::instance->gameOver || !player->canControl || !player->Grounded() || !headOut) return f;

  // Try every hold time; prefer landing on a higher step with the most room, clear of obstacles, then
  // any safe landing.
  const auto& stairs = level->levelPoints();
  int best = -1;
  float bestScore = -1e9f;
  bool bestMeets = true;
  for (int hold = 1; hold <= model_.maxHoldFrames; ++hold) {
    Plan plan = Simulate(start, hold, stairs);
    if (plan.outcome != Outcome::Land || plan.support < kMinSupport) continue;
    const float stepUp = plan.landY - (start.y - model_.boxSize.y / 2);
    // Room ahead matters up to what the next hop needs; past that, prefer the nearer step.
    float score = std::min(plan.room, 0.6f) - 0.05f * stepUp;
    if (stepUp > 0.05f) score += 10;  // a new step scores
    const bool meets = HopMeetsDanger(plan);
    if (meets) score -= 100;
    if (score > bestScore) {
      bestScore = score;
      best = hold;
      bestMeets = meets;
    }
  }
  // Every hop meets an obstacle: wait where the box stands while that is safe, as a player waits for a
  // blade to pass, but not for ever.
  if (best >= 0 && bestMeets && waited_ < kPatience) {
    bool standSafe = true;
    for (float t = 0; t <= 0.3f && standSafe; t += 0.05f) standSafe = !Meets(start, t);
    if (standSafe) {
      ++waited_;
      return f;
    }
  }
  waited_ = 0;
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
