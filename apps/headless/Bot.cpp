#include "Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "flow/GameManager.h"
#include "flow/MenuPanel.h"
#include "services/ShareManager.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIEventSystem.h"
#include "services/AdsController.h"
#include "platform/ui/UIRect.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "platform/Scene.h"
#include "scene/GameScene.h"
#include "player/PlayerHead.h"
#include "platform/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "obstacles/Dog.h"
#include "obstacles/Dogie.h"
#include "obstacles/Fist.h"
#include "obstacles/Saw.h"
#include "obstacles/Spike.h"
#include "obstacles/Spider.h"
#include "obstacles/SpiderTrigger.h"
#include "obstacles/WaterDrop.h"
#include "obstacles/WaterTap.h"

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
constexpr int kSimulatedFrames = 240;  // the longest hop looked at, in frames
constexpr size_t kMostDangers = 256;  // room for the parts of the obstacles in sight (more only grows it)
constexpr float kSkin = 0.01f;       // the body keeps this much away from surfaces
constexpr float kClearance = 0.03f;  // how far above a riser's top the box must pass
constexpr float kMinSupport = 0.13f; // tread under the box at landing: more than the edge probes need
constexpr float kMargin = 0.05f;     // room kept between the box and an obstacle
constexpr float kLookAhead = 0.7f;   // seconds an obstacle's motion is carried forward; past that, it stays
constexpr float kStandAfter = 0.35f; // seconds after a landing the spot must stay clear
constexpr float kSight = 6;          // obstacles this far ahead of the box (or 2 behind) are looked at
constexpr float kStandStep = 0.05f;  // seconds between looks at a spot the box stands on
constexpr float kLeaveZone = 0.6f;   // seconds a box landed under a spider needs to get out again
constexpr int kPatience = 3600;      // frames to wait for an obstacle to clear before hopping anyway
// Frames without a point before the bot stops trusting its plans and tries holds of every length, short to
// long, one hop each, whatever it sees: the hops it plans are held at most maxHoldFrames, and where all of
// those bump, a long hold (full hops chained on each landing) may still climb. Only then does it wait
// again. It comes after the patience and the hop that ends it, and 20 s more: sooner, the blind hops cost
// more runs than they free.
constexpr int kSweepAfter = kPatience + 1200;
constexpr int kSweepHolds[] = {1,  2,  3,  4,  6,  8,   10,  13,  16,  20,  25,  30,  35,
                               40, 50, 60, 75, 90, 105, 120, 140, 160, 180, 200, 220, 240};
constexpr int kOnAfter = 60;
constexpr int kPastEvery = 4;
constexpr float kEscapeLook = 1.2f;  // seconds a landing spot standing clear is as good as a way on
constexpr int kEscapeTries = 4;      // landing spots looked at two hops deep, per decision         // frames to wait for a scoring hop before a clear one that does not score
// The game takes no new hop within 0.1 s of the last (its jump latch): a press sooner is lost.
constexpr int kCooldown = 7;
// A press let go the very next frame may end before a physics step has moved the box at all (the steps
// and the frames do not keep time together), and then there is no hop: the finger stays down until the
// box has left the ground, at most this many frames longer.
constexpr int kTakeOffFrames = 2;
constexpr int kTrapFrames = 240;     // frames the cat stays hidden under drops before the finger goes down
constexpr int kTrapHold = 8;         // the hold of a hop made the moment the cat looks out between drops
constexpr float kGloveRest = 0.8f;   // the shortest time a glove stays hidden before it shoots again
constexpr float kGloveSize = 0.18f;  // half the glove's height, and its depth past its reach
constexpr float kSpikeHeight = 0.24f;  // how far a spike's tips stand above its step when out
constexpr float kSwell = 1.732f;     // a drop swells from nothing to full size over this, by the tap's speed
constexpr float kDropFall = 0.25f;   // seconds at least from a drop's letting go to the box below
constexpr float kDropHalfWidth = 0.08f;
constexpr float kTapReach = 4;       // how far below its spout a tap's drops are looked at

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
  // What a player sees: where each part of each obstacle near the box is and how it moved since the last
  // frame; and, for the kinds whose strike comes from where nothing is yet, the place it will come and
  // when it can come, as a player learns each kind's rhythm (see docs/developers.md, "The bot").
  lastDangers_.swap(dangers_);
  dangers_.clear();
  lastWatches_.swap(watches_);
  watches_.clear();
  LevelGenerator* level = LevelGenerator::instance;
  if (!level) return;
  const float dt = model_.frameSeconds;
  // Bodies move only in physics steps, and the steps do not keep time with the frames (50 a second
  // against 60): a frame without a step shows nothing moving. Motion is measured over the steps between
  // two looks; a frame without one keeps what the last one saw.
  const Clock& clock = Scene::Current().clock();
  const float stepped = static_cast<float>(clock.fixedTime - lastFixedTime_);
  const bool moved = stepped != 0;
  const float span = stepped > 0 ? stepped : static_cast<float>(clock.fixedDeltaTime);
  lastFixedTime_ = clock.fixedTime;
  auto add = [&](Danger d) {
    for (const Danger& was : lastDangers_)
      if (was.id == d.id) d.velocity = moved ? ((d.lo + d.hi) - (was.lo + was.hi)) * (0.5f / span) : was.velocity;
    dangers_.push_back(d);
  };
  // How long something has been seen as it is now (frames), and how it changed since the last frame.
  auto watch = [&](const void* id, float value) -> Watch& {
    Watch w{id, value, 0, 0, -1e9f};
    for (const Watch& was : lastWatches_)
      if (was.id == id) {
        const float change = value - was.value;
        if (moved || std::fabs(change) >= 1e-4f) {  // what the frame itself changes shows at once
          w.change = change;
          w.still = std::fabs(change) < 1e-4f ? was.still + 1 : 0;
        } else {
          w.change = was.change;
          w.still = was.still > 0 ? was.still + 1 : 0;
        }
        w.ground = was.ground;
        w.lasted = std::fabs(change) >= 1e-4f ? was.still + 1 : was.lasted;
        w.rest = was.rest;
        w.rise = was.rise;
        w.hopTop = was.hopTop;
      }
    watches_.push_back(w);
    return watches_.back();
  };
  for (const auto& o : level->obstacles()) {
    if (!o || !o->gameObject().activeInHierarchy()) continue;
    const float x = o->position().x;
    if (x < box.x - 2 || x > box.x + kSight) continue;
    GameObject& root = o->gameObject();
    const Spider* spider = root.GetComponent<Spider>();
    const Fist* fist = root.GetComponent<Fist>();
    const Saw* saw = root.GetComponent<Saw>();
    if (const Spike* spike = root.GetComponent<Spike>(); spike && spike->spike) {
      // A hidden spike shows only its groove; it comes out no sooner than its shortest wait hidden, and
      // from then on the place it comes out at is in the way.
      const Watch& w = watch(spike, spike->hidden() ? 1.0f : 0.0f);
      Danger out;
      out.id = spike;
      const Vec3 base = root.transform().position() + spike->drawPosition();
      out.lo = {base.x - spike->width / 2, base.y - 0.01f};
      out.hi = {base.x + spike->width / 2, base.y + kSpikeHeight};
      if (spike->hidden()) out.harmlessUntil = std::max(0.0f, spike->drawDelay.min - static_cast<float>(w.still) * dt);
      dangers_.push_back(out);
    }
    float zoneHarmless = 0;
    if (spider && spider->spiderT && spider->crackStart) {
      // In its hole it comes out no sooner than the way down out of it takes (a player learns how fast a
      // spider can go and how short its pauses get): resting, after its pause; climbing on up, after the
      // pause at the stop it is climbing to; on its way down, once it gets to the opening.
      const float y = spider->spiderT->position().y, crack = spider->crackStart->position().y;
      const Watch& w = watch(spider, y);
      if (y > crack && !spider->Attacked()) {
        const float seen = std::fabs(w.change) / static_cast<float>(clock.fixedDeltaTime);
        const float emerge = (y - crack) / std::max({spider->speed.max, seen, 0.1f});
        if (w.still > 0)
          zoneHarmless = std::max(0.0f, spider->stopTime.min - static_cast<float>(w.still) * dt) + emerge;
        else if (w.change > 0)
          zoneHarmless = spider->stopTime.min + emerge;
        else
          zoneHarmless = emerge;
      }
    }
    if (fist && fist->fist && !fist->disabled()) {
      // The glove's path, from its riser out to its reach, is struck whenever it shoots; on its way back
      // (or holding out) it leaves the path alone until it has hidden and waited a while.
      const float dir = o->localScale().x >= 0 ? -1.0f : 1.0f;
      const float reach = std::fabs(fist->offset.x) * fist->offsetAmount;
      const Vec3 glove = fist->fist->position();
      const Watch& w = watch(fist, fist->punchProgress());
      Danger path;
      path.id = fist;
      const float far = x + dir * (reach + kGloveSize);
      path.lo = {std::min(x, far), glove.y - kGloveSize};
      path.hi = {std::max(x, far), glove.y + kGloveSize};
      const bool backing = !fist->hidden && !fist->punch && w.change <= 0 && fist->punchProgress() > 0.01f;
      if (backing)
        path.harmlessUntil = fist->punchProgress() * reach / std::max(fist->hideSpeed, 0.1f) + kGloveRest;
      dangers_.push_back(path);
    }
    if (const WaterTap* tap = root.GetComponent<WaterTap>(); tap && tap->spawner && tap->speed > 0) {
      // Under a tap the next drop comes down the same line: the column below the spout is in the way
      // from when the hanging drop lets go (or, with none hanging, no sooner than a new one swells).
      const Vec3 spout = tap->spawner->position();
      float letGo = kSwell / tap->speed;
      for (const auto& drop : tap->drops)
        if (drop && drop->gameObject().activeSelf())
          if (const Rigidbody* rb = drop->gameObject().GetComponent<Rigidbody>(); rb && rb->isKinematic())
            letGo = std::min(letGo, (1 - drop->localScale().x) * kSwell / tap->speed);
      Danger column;
      column.id = tap;
      column.lo = {spout.x - kDropHalfWidth, spout.y - kTapReach};
      column.hi = {spout.x + kDropHalfWidth, spout.y};
      column.harmlessUntil = letGo + kDropFall;
      column.lingers = true;  // a drop on the box hides the cat, and a hidden cat cannot hop away
      dangers_.push_back(column);
    }
    const Dog* dog = root.GetComponent<Dog>();
    const Dogie* pup = root.GetComponent<Dogie>();
    const Collider* dogBody = (dog || pup) ? root.GetComponent<Collider>() : nullptr;
    // A dog stands on its step when it rests on something and does not move up or down (brushing a
    // riser on its way up is no landing).
    float dogVy = 0;
    Vec2 dogLo{}, dogHi{};
    if (dogBody && dogBody->WorldBounds(dogLo, dogHi))
      for (const Danger& was : lastDangers_)
        if (was.id == dogBody) dogVy = moved ? ((dogLo.y + dogHi.y) - (was.lo.y + was.hi.y)) * (0.5f / span) : was.velocity.y;
    const bool dogStands =
        dogBody && (dog ? dog->grounded() : pup->grounded()) && std::fabs(dogVy) < 0.05f;
    ForEachCollider(*o, [&](Collider& col) {
      GameObject& part = col.gameObject();
      const bool zone = part.GetComponent<SpiderTrigger>() != nullptr;
      // Of the sensing areas only a saw's blade, a drop and a spider's column do anything to the box.
      if (col.isTrigger() && !zone && !saw && !part.GetComponent<WaterDrop>()) return;
      Danger d;
      if (!col.WorldBounds(d.lo, d.hi)) return;
      d.id = &col;
      // Loose bodies fall, but a spider hangs on its thread and a dog on its step stays there.
      d.falls = col.attachedRigidbody() && col.attachedRigidbody()->bodyType() == BodyType::Dynamic && !spider &&
                !dogStands;
      if (zone) {
        d.harmlessUntil = zoneHarmless;
        d.lingers = true;
      }
      add(d);
      if (dogStands) dangers_.back().velocity = {};  // landed: its last fall is over
      if (saw && saw->curSpeed > 0 && !saw->waypoints.empty()) {
        // A saw runs its track at one speed and rests at every waypoint: it goes on to the waypoint it is
        // heading for, and from a rest no sooner than its shortest pause.
        Danger& blade = dangers_.back();
        const Vec3 target = saw->waypoints[static_cast<size_t>(saw->currentWaypoint()) % saw->waypoints.size()];
        const Vec2 to = target.xy() - saw->transform().position().xy();
        const float dist = to.Length();
        const Watch& w = watch(saw, saw->transform().position().x + 7 * saw->transform().position().y);
        blade.velocity = dist > 1e-4f ? to * (saw->curSpeed / dist) : Vec2{};
        blade.moveFor = dist / saw->curSpeed;
        if (w.still > 0) blade.startAfter = std::max(0.0f, saw->stopDelay.min - static_cast<float>(w.still) * dt);
      }
    });
    if (dogBody) {
      // A dog hops straight up from its step and back. Each rest on its step is much like the one before
      // (a player soon sees its rhythm) and each hop as high: watched once, both are known. Until then,
      // the shortest rest and the highest hop of its kind. The column from its step to the top of its hop
      // is in the way while it is up and once the rest it is in may be over; in the air its body falls
      // back to its step along its path.
      Danger column;
      if (dogBody->WorldBounds(column.lo, column.hi)) {
        const float g = model_.gravity;
        const bool bossy = pup && pup->dominate;  // its bubble shows: it bounces on the spot
        const float restMin = dog ? dog->delayMin : pup->delayMin;
        const float offset = dog ? dog->delayOffset : pup->delayOffset;
        const float forceMax = dog ? dog->forceMax : pup->forceMax;
        Watch& w = watch(&root, dogStands ? 1.0f : 0.0f);
        if (dogStands) {
          if (w.still == 0 && w.hopTop > -1e8f) w.rise = std::max(w.rise, w.hopTop - column.lo.y);  // landed
          w.hopTop = -1e9f;
          w.ground = column.lo.y;
        } else {
          if (w.still == 0 && w.hopTop < -1e8f && w.lasted > 1) {  // just took off
            w.rest = static_cast<float>(w.lasted) * dt;
            // The speed it left with, less what one step of gravity took off it.
            const float up = dogVy + g * static_cast<float>(clock.fixedDeltaTime);
            if (up > 1) w.rise = std::max(w.rise, up * up / (2 * g));
          }
          w.hopTop = std::max(w.hopTop, column.lo.y);
        }
        const float rest = bossy ? 0.1f : w.rest > 0 ? std::max(restMin, w.rest - offset - 2 * dt) : restMin;
        const float rise = bossy ? 1 / (2 * g) : w.rise > 0 ? w.rise + 0.02f : forceMax * forceMax / (2 * g);
        const float height = column.hi.y - column.lo.y;
        float vy = 0;
        for (size_t i = dangers_.size(); i-- > 0;)
          if (dangers_[i].id == dogBody) {
            vy = dangers_[i].velocity.y;
            if (!dogStands && w.ground > -1e8f) dangers_[i].floor = w.ground;
            break;
          }
        column.id = &root;
        const bool stood = w.ground > -1e8f;  // seen on its step
        const float above = stood ? std::max(0.0f, column.lo.y - w.ground) : 0.0f;
        if (stood) column.lo.y = std::min(column.lo.y, w.ground);
        column.hi.y = column.lo.y + height + rise;
        if (dogStands)
          column.harmlessUntil = std::max(0.0f, rest - static_cast<float>(w.still) * dt);
        else if (w.rest > 0 || w.rise > 0)  // seen before: it comes down where it went up
          column.harmlessUntil = (vy + std::sqrt(vy * vy + 2 * g * above)) / g + rest - 2 * dt;
        dangers_.push_back(column);
      }
    }
  }
}

void Bot::MarkReach() {
  // Where each danger can be over the time looked ahead: its box now and where its motion takes it.
  const float t = kLookAhead;
  for (Danger& d : dangers_) {
    Vec2 shift = d.velocity * std::clamp(t - d.startAfter, 0.0f, d.moveFor);
    if (d.falls) shift.y = std::max(shift.y - 0.5f * model_.gravity * t * t, d.floor - d.lo.y);
    d.reachLo = {std::min(d.lo.x, d.lo.x + shift.x), std::min(d.lo.y, d.lo.y + shift.y)};
    d.reachHi = {std::max(d.hi.x, d.hi.x + shift.x), std::max(d.hi.y, d.hi.y + shift.y)};
  }
}

bool Bot::Touches(const Danger& d, Vec2 centre, float seconds, bool lingeringOnly) const {
  if (seconds < d.harmlessUntil || (lingeringOnly && !d.lingers)) return false;
  const float t = std::min(seconds, kLookAhead);
  // Less room above and below: what lies under the tread the box stands on cannot reach it.
  const float hw = model_.boxSize.x / 2 + kMargin, hh = model_.boxSize.y / 2 + kMargin / 4;
  Vec2 shift = d.velocity * std::clamp(t - d.startAfter, 0.0f, d.moveFor);
  if (d.falls) shift.y = std::max(shift.y - 0.5f * model_.gravity * t * t, d.floor - d.lo.y);
  const Vec2 lo = d.lo + shift, hi = d.hi + shift;
  return centre.x + hw > lo.x && centre.x - hw < hi.x && centre.y + hh > lo.y && centre.y - hh < hi.y;
}

bool Bot::Meets(Vec2 centre, float seconds, bool lingeringOnly) const {
  for (const Danger& d : dangers_)
    if (Touches(d, centre, seconds, lingeringOnly)) return true;
  return false;
}

bool Bot::MeetsNear(Vec2 centre, float seconds, bool lingeringOnly) const {
  for (const Danger* d : near_)
    if (Touches(*d, centre, seconds, lingeringOnly)) return true;
  return false;
}

float Bot::HopExposure(const Plan& plan, std::span<const Vec2> path, float after) const {
  // Seconds the box would spend touching an obstacle: in the air frame by frame, then standing where it
  // lands. Obstacles whose reach lies nowhere near the hop are not looked at frame by frame.
  Vec2 lo = plan.landing, hi = plan.landing;
  for (Vec2 p : path) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  const float hw = model_.boxSize.x / 2 + kMargin, hh = model_.boxSize.y / 2 + kMargin;
  near_.clear();
  for (const Danger& d : dangers_)
    if (d.reachHi.x > lo.x - hw && d.reachLo.x < hi.x + hw && d.reachHi.y > lo.y - hh && d.reachLo.y < hi.y + hh)
      near_.push_back(&d);
  if (near_.empty()) return 0;
  float exposed = 0;
  for (size_t i = 0; i < path.size(); ++i)
    if (MeetsNear(path[i], after + static_cast<float>(i) * model_.frameSeconds)) exposed += model_.frameSeconds;
  const float landed = after + static_cast<float>(plan.frames) * model_.frameSeconds;
  for (float t = 0; t <= kLeaveZone; t += kStandStep)
    if (MeetsNear(plan.landing, landed + t, t > kStandAfter)) exposed += kStandStep;
  return exposed;
}

float Bot::StandExposure(Vec2 centre, float from) const {
  // A spot under a spider or a tap must stay clear for as long as the box needs to get out again.
  float exposed = 0;
  for (float t = 0; t <= kLeaveZone; t += kStandStep)
    if (Meets(centre, from + t, t > kStandAfter)) exposed += kStandStep;
  return exposed;
}

void Bot::Reserve() {
  // Once, room for everything the bot looks at and plans, so deciding never allocates.
  if (reserved_) return;
  reserved_ = true;
  for (PlanSlot& slot : slots_) {
    slot.hops.reserve(static_cast<size_t>(model_.maxHoldFrames));
    slot.paths.reserve(static_cast<size_t>(model_.maxHoldFrames) * kSimulatedFrames);
  }
  path_.reserve(kSimulatedFrames);
  for (auto* v : {&dangers_, &lastDangers_}) v->reserve(kMostDangers);
  for (auto* v : {&watches_, &lastWatches_}) v->reserve(kMostDangers);
  near_.reserve(kMostDangers);
  safe_.reserve(static_cast<size_t>(model_.maxHoldFrames));
}

void Bot::PlanHops(Vec2 start, const std::vector<Vec3>& stairs) {
  // The hops depend only on where the box stands, the stairs and where the frame falls between physics
  // steps; while the box waits they stay the same, and only the obstacles need looking at again.
  const Clock& clock = Scene::Current().clock();
  const double phase = clock.frameTime - clock.fixedTime;
  for (const PlanSlot& slot : slots_)
    if (slot.valid && (slot.start - start).Length() < 1e-4f && std::fabs(slot.phase - phase) < 1e-5 && !stairs.empty() &&
        slot.stairs == stairs.size() && slot.front == stairs.front() && slot.back == stairs.back()) {
      plan_ = &slot;
      return;
    }
  PlanSlot& slot = slots_[nextSlot_];
  nextSlot_ = (nextSlot_ + 1) % kPlanSlots;
  slot.valid = !stairs.empty();
  slot.start = start;
  slot.phase = phase;
  slot.stairs = stairs.size();
  if (!stairs.empty()) {
    slot.front = stairs.front();
    slot.back = stairs.back();
  }
  slot.hops.clear();
  slot.paths.clear();
  for (int hold = 1; hold <= model_.maxHoldFrames; ++hold) {
    Hop hop;
    hop.plan = Simulate(start, hold, stairs);
    hop.pathBegin = slot.paths.size();
    slot.paths.insert(slot.paths.end(), path_.begin(), path_.end());
    hop.pathEnd = slot.paths.size();
    slot.hops.push_back(hop);
  }
  plan_ = &slot;
}

Bot::Plan Bot::Simulate(Vec2 start, int holdFrames, const std::vector<Vec3>& p, int framesAhead) {
  // The hop frame by frame on the game's own schedule: physics steps of fixed length whenever the frame
  // clock passes them, then the frame's control step. The press acts in the control step of frame 0,
  // the release in that of frame `holdFrames`; the box walks only once a step found it off the ground.
  const float hw = model_.boxSize.x / 2 + kSkin, hh = model_.boxSize.y / 2;
  const Clock& clock = Scene::Current().clock();
  const double step = clock.fixedDeltaTime;
  double fixedTime = clock.fixedTime, frameTime = clock.frameTime + framesAhead * static_cast<double>(model_.frameSeconds);
  while (fixedTime + step <= frameTime + 1e-9) fixedTime += step;  // the clocks as they will stand then
  Vec2 pos = start;
  float vy = 0, walk = 0;
  bool grounded = true;
  Plan plan;
  path_.clear();
  // The box only ever moves right, so stairs wholly behind its left side can neither stop nor carry it.
  // (The points run left to right.)
  const float behind = start.x - hw - 0.01f;
  size_t first = static_cast<size_t>(
      std::lower_bound(p.begin(), p.end(), behind, [](const Vec3& q, float x) { return q.x < x; }) - p.begin());
  first = std::max<size_t>(first, 1);
  // The tread the box stands on: a landing anywhere else takes it on, scoring or not.
  float standLo = 0, standHi = 0;
  for (size_t i = first; i < p.size(); ++i) {
    const Vec3 a = p[i - 1], b = p[i];
    const float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
    if (a.y == b.y && lo < start.x + hw && start.x - hw < hi && std::fabs(start.y - hh - a.y) < 0.05f) {
      standLo = lo;
      standHi = hi;
      break;
    }
  }
  bool released = false;
  for (int frame = 0; frame < kSimulatedFrames; ++frame) {
    path_.push_back(pos);
    const bool offGround = !grounded;  // as the bot sees it this frame, before the frame's steps
    frameTime += model_.frameSeconds;
    while (fixedTime + step <= frameTime + 1e-9) {
      fixedTime += step;
      const float dt = static_cast<float>(step);
      vy -= model_.gravity * dt;
      if (frame == 0) vy = 0;  // still standing: the hop starts in this frame's control step
      grounded = frame == 0;
      Vec2 next{pos.x + walk * dt, pos.y + vy * dt};
      for (size_t i = first; i < p.size(); ++i) {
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
            plan.otherTread = !(lo == standLo && hi == standHi);
            return plan;
          }
        }
      }
      pos = next;
    }
    // The control step.
    walk = grounded ? 0 : model_.moveSpeed;
    if (frame == 0) vy = model_.jumpForce;
    // The finger comes up at the hold's end, though not while the box still stands (see Decide).
    if (!released && frame >= holdFrames && (offGround || frame >= holdFrames + kTakeOffFrames)) {
      released = true;
      if (vy > 0) vy *= 0.01f;
    }
    if (pos.y < start.y - 20) break;
  }
  return plan;
}

float Bot::Reached(Vec2 centre, float from, float until) const {
  for (float t = from; t <= until; t += kStandStep)
    if (Meets(centre, t)) return t;
  return 1e9f;
}

bool Bot::Escapes(const Plan& plan, const std::vector<Vec3>& stairs, int& tries, float& reached) {
  const float dt = model_.frameSeconds;
  const float landed = static_cast<float>(plan.frames) * dt;
  reached = Reached(plan.landing, landed, landed + kEscapeLook);  // when something first gets to the spot
  if (reached > 1e8f) return true;
  if (tries++ >= kEscapeTries) return false;  // looked at enough of them: the rest count as cornered
  for (int wait = kCooldown + 3; static_cast<float>(plan.frames + wait) * dt < reached; wait += 2 * kCooldown) {
    const int at = plan.frames + wait;
    for (int next = 1; next <= model_.maxHoldFrames; ++next) {
      const Plan on = Simulate(plan.landing, next, stairs, at);
      if (on.outcome != Outcome::Land || on.support < kMinSupport) continue;
      if (HopExposure(on, path_, static_cast<float>(at) * dt) == 0) return true;
    }
  }
  return false;
}

int Bot::HopToGetPast(Vec2 start, const std::vector<Vec3>& stairs) {
  // Two hops ahead: one that scores nothing (along the tread, or to another of the same height) and from
  // where it lands, after a moment's stand there, a clear one that scores. So a player edges up to a dog
  // that sits where no hop from here can clear it, and then hops over it.
  const float dt = model_.frameSeconds;
  int best = -1;
  float bestScore = -1e9f, lastX = -1e9f;
  for (int hold = 1; hold <= model_.maxHoldFrames; ++hold) {
    const Hop& hop = plan_->hops[static_cast<size_t>(hold - 1)];
    const Plan& plan = hop.plan;
    if (plan.outcome != Outcome::Land || plan.support < kMinSupport) continue;
    if (std::fabs(plan.landY - (start.y - model_.boxSize.y / 2)) > 0.05f) continue;  // scores: judged already
    if (plan.landing.x < start.x + 0.05f || std::fabs(plan.landing.x - lastX) < 0.02f) continue;
    lastX = plan.landing.x;
    if (HopExposure(plan, std::span<const Vec2>(plan_->paths).subspan(hop.pathBegin, hop.pathEnd - hop.pathBegin)) > 0)
      continue;
    for (int wait : {kCooldown + 3, 3 * kCooldown + 9}) {
      const int at = plan.frames + wait;
      bool clear = true;  // the spot stays clear until the next hop is well away
      for (float t = static_cast<float>(plan.frames) * dt; t <= static_cast<float>(at) * dt + kStandAfter && clear;
           t += kStandStep)
        clear = !Meets(plan.landing, t);
      if (!clear) break;
      bool found = false;
      for (int next = 1; next <= model_.maxHoldFrames; ++next) {
        const Plan on = Simulate(plan.landing, next, stairs, at);
        if (on.outcome != Outcome::Land || on.support < kMinSupport || std::fabs(on.landY - plan.landY) <= 0.05f) continue;
        if (HopExposure(on, path_, static_cast<float>(at) * dt) > 0) continue;
        const float score = std::min(on.room, 0.6f) - 0.01f * static_cast<float>(wait);
        found = true;
        if (score > bestScore) {
          bestScore = score;
          best = hold;
        }
      }
      if (found) break;
    }
  }
  return best;
}

Bot::Expected Bot::Predict(int holdFrames) {
  Reserve();
  const Player* player = Player::instance;
  const LevelGenerator* level = LevelGenerator::instance;
  if (!player || !level || holdFrames < 1 || holdFrames > model_.maxHoldFrames) return {};
  PlanHops(player->Position().xy(), level->levelPoints());
  const Plan& plan = plan_->hops[static_cast<size_t>(holdFrames - 1)].plan;
  return plan.outcome == Outcome::Land ? Expected{plan.landing, plan.frames} : Expected{};
}

const GameObject* Bot::OpenOffer() {
  const AdsController* ads = AdsController::instance;
  if (!ads) return nullptr;
  for (const Ref<GameObject>& d : {ads->continueDialogue, ads->coinsDialogue})
    if (d && d->activeInHierarchy()) return d.get();
  return nullptr;
}

InputFrame Bot::PressPlay() {
  InputFrame f;
  if (playDown_) {  // lift the finger where it went down: that is the click
    f.up = true;
    f.pointer = playAt_;
    playDown_ = false;
    played_ = pressedPlay_;
    return f;
  }
  if (played_) return f;  // the restart it asked for comes at the start of the next frame
  const MenuPanel* menu = MenuPanel::instance;
  if (!menu) return f;
  // The pop-up of a newly unlocked mode hides play until it is closed: its button first.
  const GameObject* target = menu->playBtn.get();
  // The offer to share a new record comes before the menu: the bot declines it.
  if (ShareManager::instance && ShareManager::instance->dialogueOpen()) target = Scene::Current().Find("ShareCancel");
  else if (menu->bonusWindow && menu->bonusWindow->activeInHierarchy())
    if (const UIButton* ok = menu->bonusWindow->GetComponentInChildren<UIButton>(false)) target = &ok->gameObject();
  // An offer after the run: the bot takes it (its first button watches the video), to play on or for the
  // coins, as most players would.
  if (const GameObject* offer = OpenOffer())
    if (const UIButton* watch = offer->GetComponentInChildren<UIButton>(false)) target = &watch->gameObject();
  if (!target || !target->activeInHierarchy()) return f;
  UIEventSystem::LayoutAll();
  const UIRect* rect = UIRect::Of(*target);
  if (!rect || !rect->interactable() || rect->alpha() < 0.5f) return f;  // not yet shown: a person waits too
  playAt_ = rect->toPixels().Apply((rect->rectMin() + rect->rectMax()) * 0.5f);
  f.down = f.held = true;
  f.pointer = playAt_;
  playDown_ = true;
  pressedPlay_ = target == menu->playBtn.get();
  if (pressedPlay_) ++playPresses_;
  return f;
}

InputFrame Bot::Decide() {
  Reserve();
  InputFrame f;
  Player* player = Player::instance;
  LevelGenerator* level = LevelGenerator::instance;
  if (!player || !level || !GameManager::instance) return f;
  if (!GameManager::instance->menu) played_ = false;
  // How long since the last point: a new run's score of 0 counts as a change.
  if (const int score = GameManager::instance->GetScore(); score != lastScore_) {
    lastScore_ = score;
    sinceScored_ = 0;
    sweep_ = -1;
  } else if (!GameManager::instance->gameOver && !GameManager::instance->menu) {
    ++sinceScored_;
  }
  const bool shareOffered = ShareManager::instance && ShareManager::instance->dialogueOpen();
  if (GameManager::instance->menu || playDown_ || shareOffered || OpenOffer()) {
    cooldown_ = 0;
    if (holding_ || trapHeld_) {  // a finger still down from the run's last hop comes up first
      holding_ = trapHeld_ = false;
      f.up = true;
      return f;
    }
    return pressPlay ? PressPlay() : f;
  }

  if (holding_) {
    ++heldFrames_;
    const bool onGround = player->Grounded() && heldFrames_ < holdFor_ + kTakeOffFrames;
    if ((heldFrames_ >= holdFor_ && !onGround) || !player->canControl) {
      holding_ = false;
      f.up = true;
      cooldown_ = kCooldown;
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
  MarkReach();
  const bool headOut = PlayerHead::instance && !PlayerHead::instance->hidden;
  if (!headOut && player->WaterHits() > 0)
    ++headHidden_;
  else
    headHidden_ = 0;
  // Drops that keep falling on the box keep the cat hidden, and it may look out only for a moment, too
  // short to see and then press: after a while keep the finger down, as a player would, and the box hops
  // in that moment.
  const bool trapped = !GameManager::instance->gameOver && player->canControl && player->Grounded() && !headOut &&
                       headHidden_ > kTrapFrames;
  if (trapped) {
    f.down = !trapHeld_;
    f.held = true;
    trapHeld_ = true;
    trapGrace_ = 2;  // the cat looks out at the end of a frame; the box hops in the next
    return f;
  }
  if (trapHeld_) {
    if (!player->Grounded() || player->Velocity().y > 0) {  // it hopped: an ordinary hop from here
      trapHeld_ = false;
      holding_ = true;
      holdFor_ = kTrapHold;
      heldFrames_ = 1;
      f.held = true;
      return f;
    }
    if (trapGrace_-- > 0) {
      f.held = true;
      return f;
    }
    trapHeld_ = false;
    f.up = true;
    cooldown_ = kCooldown;
    return f;
  }
  if (GameManager::instance->gameOver || !player->canControl || !player->Grounded() || !headOut) return f;

  if (sweep_ < 0 && sinceScored_ >= kSweepAfter) sweep_ = 0;
  if (sweep_ >= static_cast<int>(std::size(kSweepHolds))) {  // every length tried: back to waiting
    sweep_ = -1;
    sinceScored_ = 0;
    waited_ = 0;
  }
  if (sweep_ >= 0) {
    const int hold = kSweepHolds[sweep_++];
    if (trace) std::fprintf(stderr, "bot: no point for a while: trying a hold of %d frames\n", hold);
    waited_ = 0;
    expected_ = {};
    holding_ = true;
    holdFor_ = hold;
    heldFrames_ = 0;
    ++hops_;
    f.down = true;
    f.held = true;
    return f;
  }

  // Try every hold time; prefer landing on a new step (up scores) with the most room, clear of obstacles.
  const auto& stairs = level->levelPoints();
  int bestSafe = -1, bestAny = -1, least = -1, leastUp = -1, bestOn = -1;
  float bestOnX = -1e9f, bestAnyExposure = 0;
  float bestSafeScore = -1e9f, bestAnyScore = -1e9f, leastExposure = 1e9f, leastScore = -1e9f;
  float leastUpExposure = 1e9f, leastUpScore = -1e9f;
  bool safeClimbs = false, anyClimbs = false;
  PlanHops(start, stairs);
  safe_.clear();
  for (int hold = 1; hold <= model_.maxHoldFrames; ++hold) {
    const Hop& hop = plan_->hops[static_cast<size_t>(hold - 1)];
    const Plan& plan = hop.plan;
    if (plan.outcome != Outcome::Land || plan.support < kMinSupport) continue;
    const float stepUp = plan.landY - (start.y - model_.boxSize.y / 2);
    // Room ahead matters up to what the next hop needs; past that, prefer the nearer step.
    float score = std::min(plan.room, 0.6f) - 0.05f * stepUp;
    const bool climbs = std::fabs(stepUp) > 0.05f;  // a new step, up or (in hardcore) down
    if (climbs) score += 10;                        // a new step scores
    anyClimbs = anyClimbs || climbs;
    const float exposure =
        HopExposure(plan, std::span<const Vec2>(plan_->paths).subspan(hop.pathBegin, hop.pathEnd - hop.pathBegin));
    if (score > bestAnyScore) {
      bestAnyScore = score;
      bestAny = hold;
      bestAnyExposure = exposure;
    }
    if (exposure == 0 && !climbs && plan.otherTread && plan.landing.x > bestOnX) {
      bestOnX = plan.landing.x;
      bestOn = hold;
    }
    if (exposure == 0 && climbs) safe_.push_back({score, hold});
    if (exposure == 0 && !climbs && score > bestSafeScore) {
      bestSafeScore = score;
      bestSafe = hold;
    }
    if (exposure < leastExposure || (exposure == leastExposure && score > leastScore)) {
      leastExposure = exposure;
      leastScore = score;
      least = hold;
    }
    if (climbs && (exposure < leastUpExposure || (exposure == leastUpExposure && score > leastUpScore))) {
      leastUpExposure = exposure;
      leastUpScore = score;
      leastUp = hold;
    }
  }
  if (trace) {
    std::fprintf(stderr, "bot: safe %d%s any %d least %d (exposed %.2f s) waited %d\n", bestSafe,
                 safeClimbs ? " to a new step" : "", bestAny, least, leastExposure, waited_);
    for (const Danger& d : dangers_)
      std::fprintf(stderr, "bot:   (%.2f,%.2f)-(%.2f,%.2f) moving (%.2f,%.2f)%s harmless %.2f s\n", d.lo.x, d.lo.y,
                   d.hi.x, d.hi.y, d.velocity.x, d.velocity.y, d.falls ? " falling" : "", d.harmlessUntil);
  }
  // Of the clear hops that score, the best from whose landing the box can get away again: by standing
  // there a good while, or by a clear hop on before it is reached. One that leads nowhere is kept for
  // when the box cannot stay where it is either.
  // Such a hop is still better than staying where the box is if that is reached sooner.
  int cornered = -1;
  if (!safe_.empty()) {
    std::sort(safe_.begin(), safe_.end(), [](const Choice& a, const Choice& b) {
      return a.score > b.score || (a.score == b.score && a.hold < b.hold);  // the shorter of equals
    });
    int tries = 0;
    float latest = -1;
    for (const Choice& c : safe_) {
      const Plan& plan = plan_->hops[static_cast<size_t>(c.hold - 1)].plan;
      float reached = 0;
      if (Escapes(plan, stairs, tries, reached)) {
        bestSafe = c.hold;
        safeClimbs = true;
        break;
      }
      if (reached > latest) {
        latest = reached;
        cornered = c.hold;
      }
    }
    if (!safeClimbs && cornered >= 0 && latest > Reached(start, 0, kEscapeLook + kLeaveZone)) {
      bestSafe = cornered;
      safeClimbs = true;
    }
    if (trace && !safeClimbs) std::fprintf(stderr, "bot: every clear hop lands cornered\n");
  }
  int best = bestSafe;
  if (!(bestSafe >= 0 && safeClimbs)) {
    // No clear hop to a new step: wait where the box stands while that is safe, as a player waits for a
    // blade to pass, though not for ever. Where it is not safe, dodge: the hop that touches an obstacle
    // least, unless staying touches it less.
    // Waiting is no use where drops keep the cat hidden: it comes out for a moment now and then, and that
    // moment is the one to hop in.
    const float stand = StandExposure(start, 0);
    if (trace) std::fprintf(stderr, "bot: no clear hop scores; standing here exposed %.2f s\n", stand);
    const bool canWait = waited_ < kPatience && player->WaterHits() == 0;
    // A clear hop that scores nothing but leads to one that does (over a dog no hop from here clears),
    // or at least takes the box on past what is in the way, beats waiting long for a window that may
    // never come. (Two hops ahead cost many: looked for a few times a second.)
    int past = -1;
    if ((waited_ >= kOnAfter && waited_ % kPastEvery == 0) || stand > 0) {
      past = HopToGetPast(start, stairs);
      if (past < 0) past = bestOn;
    }
    if (past < 0 && stand > 0) past = cornered;
    if (past >= 0) {
      best = past;
    } else if (stand == 0 && canWait && (anyClimbs || bestAnyExposure > 0)) {
      // (Where no hop scores, the best of them is waited for too until it is clear.)
      ++waited_;
      return f;
    } else if (stand == 0) {
      // Waited long enough: on, touching as little as can be.
      best = cornered >= 0 ? cornered : leastUp >= 0 ? leastUp : bestAny;
    } else if (bestSafe < 0) {
      // Staying touches less than any hop: stay, though not for ever (what it touches may never strike).
      if (canWait && (least < 0 || stand <= leastExposure)) {
        ++waited_;
        return f;
      }
      best = least >= 0 && stand > leastExposure ? least : (leastUp >= 0 ? leastUp : bestAny);
    }
  }
  waited_ = 0;
  if (best < 0) best = model_.maxHoldFrames / 2;  // nothing safe in view: hop and hope
  expected_ = {};
  if (best >= 1 && best <= model_.maxHoldFrames)
    if (const Plan& chosen = plan_->hops[static_cast<size_t>(best - 1)].plan; chosen.outcome == Outcome::Land)
      expected_ = {chosen.landing, chosen.frames};
  if (trace)
    std::fprintf(stderr, "bot: hop held %d frames, to land at (%.3f,%.3f) after %d\n", best, expected_.landing.x,
                 expected_.landing.y, expected_.frames);
  holding_ = true;
  holdFor_ = best;
  heldFrames_ = 0;
  ++hops_;
  f.down = true;
  f.held = true;
  return f;
}

}  // namespace hm
