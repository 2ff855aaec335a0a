#include "flow/RunRecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "flow/GameManager.h"
#include "platform/FloatBits.h"
#include "platform/Scene.h"
#include "platform/render/Animator.h"
#include "player/Player.h"
#include "player/PlayerHead.h"
#include "services/AdsController.h"

namespace hm {

RunRecorder::RunRecorder(uint64_t sceneSeed, float frameSeconds) : sceneSeed_(sceneSeed), frameSeconds_(frameSeconds) {}

void RunRecorder::BeforeFrame(const Scene& scene) {
  // What a restart in this frame starts from: the clocks and what the staircase keeps across a rebuild.
  before_ = scene.clock();
  if (LevelGenerator::instance) carried_ = LevelGenerator::instance->carried();
  if (const LocalAds* ads = LocalAds::Installed()) {
    gameAds_ = ads->setting();
    adLoads_ = ads->loads();
  } else {
    gameAds_.reset();
  }
  if (Player::instance) {
    motion_ = Player::instance->motion();
    box_ = Player::instance->carried();
    if (PlayerHead::instance) {
      headHidden_ = PlayerHead::instance->hidden;
      headDucked_ = PlayerHead::instance->hiddenHalf;
    }
    if (Player::instance->headAnimator)
      for (size_t i = 0; i < kHeadBools; ++i) {
        const int id = Player::instance->headAnimator->ParameterId(kHeadBoolNames[i]);
        headBools_[i] = id >= 0 && Player::instance->headAnimator->GetBool(id);
      }
    if (Player::instance->hit) hitMark_ = Player::instance->hit->position().xy();
    if (Player::instance->headAnimator) {
      const Transform& t = Player::instance->headAnimator->transform();
      headPosition_ = t.localPosition().xy();
      headRotation_ = t.localRotation();
      headScale_ = t.localScale().xy();
    }
  }
}

void RunRecorder::AfterFrame(Scene& scene) {
  justEnded_ = false;
  const GameManager* gm = GameManager::instance;
  if (!gm) return;
  const bool first = runs_ == 0;
  if (first || gm->restarts() != restartsSeen_) {
    restartsSeen_ = gm->restarts();
    ++runs_;
    ended_ = false;
    script_.ClearFrames();
    script_.frameSeconds = frameSeconds_;
    script_.mode = GameManager::gameMode;
    // The game's own videos are part of the run (an offer shows only while one is ready); another
    // service's results cannot be told here, and a recording without them replays with none.
    script_.ads = gameAds_ ? LocalAds::SettingName(*gameAds_) : "";
    if (first && gm->restarts() == 0) {
      // The scene's own first run: a fresh scene of the same seed is its start.
      script_.seed = sceneSeed_;
      script_.start.reset();
    } else {
      script_.seed = gm->runSeed();
      RunStart& st = script_.start.emplace();
      st.runSeed = gm->runSeed();
      st.frameCount = before_.frameCount;
      st.unscaledTime = before_.unscaledTime;
      st.frameTime = before_.frameTime;
      st.fixedTime = before_.fixedTime;
      st.timeScale = before_.timeScale;
      // Floats as their bits, so they come back exactly.
      st.Set("lastKind", carried_.lastKind);
      st.Set("lastObsX", FloatBits(carried_.lastObsPos.x));
      st.Set("lastObsY", FloatBits(carried_.lastObsPos.y));
      st.Set("lastObsZ", FloatBits(carried_.lastObsPos.z));
      st.Set("prevH", FloatBits(carried_.prevH));
      st.Set("spiderIndex", carried_.spiderIndex);
      const Physics::Motion& m = motion_;
      const std::pair<const char*, float> floats[] = {
          {"targetVx", m.targetVelocity.x}, {"targetVy", m.targetVelocity.y}, {"vx", m.velocity.x},
          {"vy", m.velocity.y}, {"groundNx", m.groundNormal.x}, {"groundNy", m.groundNormal.y},
          {"contactNx", m.currentNormal.x}, {"contactNy", m.currentNormal.y}, {"contactX", m.hitPoint.x},
          {"contactY", m.hitPoint.y}, {"castDistance", m.distance}};
      for (const auto& [name, value] : floats) st.Set(name, FloatBits(value));
      st.Set("grounded", m.grounded ? 1 : 0);
      const Player::Carried& b = box_;
      const std::pair<const char*, float> box[] = {
          {"moveX", b.movement.x},      {"moveY", b.movement.y},     {"hitVx", b.hitVelocity.x},
          {"hitVy", b.hitVelocity.y},   {"hitTorque", b.hitTorque},  {"angle", b.curAngle},
          {"hitSide", b.hitDirection},  {"wallOffset", b.wallHitOffset}};
      for (const auto& [name, value] : box) st.Set(name, FloatBits(value));
      // The hop, hit, drop and death times the restart resets, as a new scene has them.
      st.Set("inRift", b.shadowMode);
      st.Set("riftFound", b.shadowUnlocked);
      // The cat in or out of the box, as the run before left it, and its animator's switches.
      st.Set("headHidden", headHidden_);
      st.Set("headDucked", headDucked_);
      for (size_t i = 0; i < kHeadBools; ++i) st.Set(std::string("head_") + kHeadBoolNames[i], headBools_[i]);
      // Where the last hit's effect stands until the next hit moves it.
      st.Set("hitMarkX", FloatBits(hitMark_.x));
      st.Set("hitMarkY", FloatBits(hitMark_.y));
      // The head (its animator poses it, no target of its own) eases towards its state: where it stood
      // at the restart still shows.
      const std::pair<const char*, float> head[] = {{"headX", headPosition_.x}, {"headY", headPosition_.y},
                                                    {"headTurn", headRotation_}, {"headSx", headScale_.x},
                                                    {"headSy", headScale_.y}};
      for (const auto& [name, value] : head) st.Set(name, FloatBits(value));
      st.Set("contactTag", m.hitTag);
      st.Set("gamesCount", gm->gamesCount);
      st.Set("continueScore", gm->continumScore);
      st.Set("coinsChance", FloatBits(gm->adCoinsChance));
      // The continue's chance is the games counted (up to 100): the reader works it out.
      if (gameAds_) {
        st.Set("adRewardedLoad", FloatBits(adLoads_[0]));
        st.Set("adVideoLoad", FloatBits(adLoads_[1]));
      }
    }
  }
  if (ended_) return;  // the menu's frames belong to no run
  script_.Append(scene.input().frame());
  // A run ends when it is over and no continue can still put the box back: a run continued after a video
  // goes on in the same recording, with the score it reaches after that. The offers and videos that may
  // follow change no score, and whether they come hangs on what the player's saves hold.
  const bool continueComing = AdsController::instance && AdsController::instance->ContinueComing();
  if (gm->menu || (gm->gameOver && !continueComing)) ended_ = justEnded_ = true;
}

namespace {
// A recording is read from outside: counters stay within what a session can reach, chances within [0, 100],
// and every other number within what the game itself can carry into a run. A finite but huge one (a
// speed of 1e20, a stair's length of -FLT_MAX) passed the reader and threw the physics off its rails.
constexpr float kMaxSpeed = 1000;       // units per second: the box hops, falls and is knocked far slower
constexpr float kMaxCoordinate = 1e6f;  // a place in the world: runs restart in place, near their start
constexpr float kMaxTime = static_cast<float>(RunStart::kMaxSeconds);
constexpr float kMaxTurn = 3600;        // degrees
constexpr float kMaxScale = 100;
int Count(const RunStart& s, const char* name, int fallback) {
  return static_cast<int>(std::clamp<int64_t>(s.Get(name, fallback), 0, 100000000));
}
float Float(const RunStart& s, const char* name, float fallback, float bound) {
  const float v = BitsFloat(static_cast<uint32_t>(s.Get(name, FloatBits(fallback))));
  return std::isfinite(v) ? std::clamp(v, -bound, bound) : std::clamp(fallback, -bound, bound);
}
float Chance(const RunStart& s, const char* name, float fallback) {
  return std::clamp(Float(s, name, fallback, 100), 0.0f, 100.0f);
}
}  // namespace

std::string RunRecorder::StartProblem(const RunStart& start, float physicsStep) {
  char why[160];
  // The clocks: one tick of unscaled time a frame since the scene began (paused frames too), scaled time
  // at the game's speed of 1 at most that, and the physics less than one step behind the frame clock.
  const uint64_t frames = start.frameCount;
  if (frames < 1 || frames > kMaxSessionFrames) {
    std::snprintf(why, sizeof why, "the start's frame count wants 1 to %llu, not %llu",
                  static_cast<unsigned long long>(kMaxSessionFrames), static_cast<unsigned long long>(frames));
    return why;
  }
  const double ticks = static_cast<double>(frames) * static_cast<double>(Clock::kTickSeconds);
  // Each tick's addition rounds by at most half a unit in the last place of a week's seconds.
  const double drift = static_cast<double>(frames) * 1e-10 + 1e-9;
  if (!(std::fabs(start.unscaledTime - ticks) <= drift)) {
    std::snprintf(why, sizeof why, "the start's unscaled clock wants %.9g s (%llu ticks), not %.9g", ticks,
                  static_cast<unsigned long long>(frames), start.unscaledTime);
    return why;
  }
  if (start.timeScale != 1) {
    std::snprintf(why, sizeof why, "the start's time scale wants 1 (the game's speed), not %.9g",
                  static_cast<double>(start.timeScale));
    return why;
  }
  if (!(start.frameTime >= 0 && start.frameTime <= start.unscaledTime + drift)) {
    std::snprintf(why, sizeof why, "the start's frame clock wants 0 to %.9g s (the unscaled clock), not %.9g",
                  start.unscaledTime, start.frameTime);
    return why;
  }
  if (!(start.fixedTime <= start.frameTime + 1e-9 && start.frameTime - start.fixedTime < physicsStep + 1e-6)) {
    std::snprintf(why, sizeof why, "the start's physics clock wants less than one step (%g s) behind %.9g, not %.9g",
                  static_cast<double>(physicsStep), start.frameTime, start.fixedTime);
    return why;
  }
  // The values: each one the recorder writes, within what the game itself can hold.
  enum class Kind { Flag, Count, Float };
  struct Rule {
    const char* name;
    Kind kind;
    double lo, hi;
  };
  const double unscaled = start.unscaledTime, scaled = start.frameTime;
  const double coordinate = kMaxCoordinate, speed = kMaxSpeed;
  const Rule rules[] = {
      {"lastKind", Kind::Count, -1, 5},
      {"lastObsX", Kind::Float, -coordinate, coordinate},
      {"lastObsY", Kind::Float, -coordinate, coordinate},
      {"lastObsZ", Kind::Float, -coordinate, coordinate},
      {"prevH", Kind::Float, 0, coordinate},
      {"spiderIndex", Kind::Count, 0, 100000000},
      {"targetVx", Kind::Float, -speed, speed},
      {"targetVy", Kind::Float, -speed, speed},
      {"vx", Kind::Float, -speed, speed},
      {"vy", Kind::Float, -speed, speed},
      {"groundNx", Kind::Float, -1, 1},
      {"groundNy", Kind::Float, -1, 1},
      {"contactNx", Kind::Float, -1, 1},
      {"contactNy", Kind::Float, -1, 1},
      {"contactX", Kind::Float, -coordinate, coordinate},
      {"contactY", Kind::Float, -coordinate, coordinate},
      {"castDistance", Kind::Float, -speed, speed},
      {"grounded", Kind::Flag, 0, 1},
      {"moveX", Kind::Float, -1, 1},
      {"moveY", Kind::Float, -1, 1},
      {"hitVx", Kind::Float, -speed, speed},
      {"hitVy", Kind::Float, -speed, speed},
      // Times the box noted: the hop's on the unscaled clock, the hits' on the scaled one, the time it
      // has lain dead (which ends the run within a second) on the unscaled one; none of them after now.
      {"jumpTime", Kind::Float, 0, unscaled + 1e-3},
      {"hitTorque", Kind::Float, -speed, speed},
      {"angle", Kind::Float, 0, 180},
      {"lastHit", Kind::Float, 0, scaled + 1e-3},
      {"lastWater", Kind::Float, 0, scaled + 1e-3},
      {"deathTime", Kind::Float, 0, unscaled + 1e-3},
      {"hitSide", Kind::Float, -1, 1},
      {"wallOffset", Kind::Float, 0, coordinate},
      {"jumped", Kind::Flag, 0, 1},
      {"inRift", Kind::Flag, 0, 1},
      {"riftFound", Kind::Flag, 0, 1},
      {"headHidden", Kind::Flag, 0, 1},
      {"headDucked", Kind::Flag, 0, 1},
      {"head_hide", Kind::Flag, 0, 1},
      {"head_hide_hit", Kind::Flag, 0, 1},
      {"head_pushed", Kind::Flag, 0, 1},
      {"hitMarkX", Kind::Float, -coordinate, coordinate},
      {"hitMarkY", Kind::Float, -coordinate, coordinate},
      {"headX", Kind::Float, -coordinate, coordinate},
      {"headY", Kind::Float, -coordinate, coordinate},
      {"headTurn", Kind::Float, -kMaxTurn, kMaxTurn},
      {"headSx", Kind::Float, -kMaxScale, kMaxScale},
      {"headSy", Kind::Float, -kMaxScale, kMaxScale},
      {"contactTag", Kind::Count, 0, INT32_MAX},
      // A game ends at the earliest a frame after it began.
      {"gamesCount", Kind::Count, 0, static_cast<double>(std::min<uint64_t>(frames, 100000000))},
      {"continueScore", Kind::Count, 15, 10000},
      {"coinsChance", Kind::Float, 20, 100},
      {"continueChance", Kind::Float, 0, 100},
      {"adRewardedLoad", Kind::Float, -LocalAds::kLoadSeconds, LocalAds::kLoadSeconds},
      {"adVideoLoad", Kind::Float, -LocalAds::kLoadSeconds, LocalAds::kLoadSeconds},
  };
  for (const RunStart::Value& v : start.values) {
    const Rule* rule = nullptr;
    for (const Rule& r : rules)
      if (v.name == r.name) rule = &r;
    if (!rule) return "the start's value " + v.name + " is none the game carries";
    double x = static_cast<double>(v.value);
    if (rule->kind == Kind::Float) {
      if (v.value < 0 || v.value > static_cast<int64_t>(UINT32_MAX))
        return "the start's value " + v.name + " wants the bits of a float, not " + std::to_string(v.value);
      x = static_cast<double>(BitsFloat(static_cast<uint32_t>(v.value)));
    }
    if (!(x >= rule->lo && x <= rule->hi)) {
      std::snprintf(why, sizeof why, "the start's value %s wants %.9g to %.9g, not %.9g", v.name.c_str(), rule->lo,
                    rule->hi, x);
      return why;
    }
  }
  // What the restart computes from the others.
  const int64_t games = start.Get("gamesCount", 0);
  const int64_t continueScore = start.Get("continueScore", 15);
  if (continueScore != 15 && continueScore < 55)
    return "the start's value continueScore wants 15 or 55 to 10000, not " + std::to_string(continueScore);
  for (const RunStart::Value& v : start.values)
    if (v.name == "continueChance" &&
        BitsFloat(static_cast<uint32_t>(v.value)) != static_cast<float>(std::clamp<int64_t>(games, 0, 100)))
      return "the start's value continueChance wants " + std::to_string(std::clamp<int64_t>(games, 0, 100)) +
             " (its games counted)";
  return "";
}

void RunRecorder::RestartAs(const RunStart& start) {
  GameManager* gm = GameManager::instance;
  if (!gm) return;
  if (LevelGenerator* level = LevelGenerator::instance) {
    LevelGenerator::Carried c;
    c.lastKind = static_cast<int>(std::clamp<int64_t>(start.Get("lastKind", -1), -1, 5));
    c.lastObsPos = {Float(start, "lastObsX", 0, kMaxCoordinate), Float(start, "lastObsY", 0, kMaxCoordinate),
                    Float(start, "lastObsZ", 0, kMaxCoordinate)};
    // The last tread's length: what the generator may draw.
    c.prevH = std::clamp(Float(start, "prevH", 0, kMaxCoordinate), 0.0f, std::max(level->horizontalLength.max, 0.0f));
    c.spiderIndex = Count(start, "spiderIndex", 0);
    level->SetCarried(c);
  }
  if (Player* player = Player::instance) {
    Physics::Motion m = player->motion();
    auto vec = [&](const char* x, const char* y, Vec2 v, float bound) {
      return Vec2{Float(start, x, v.x, bound), Float(start, y, v.y, bound)};
    };
    m.targetVelocity = vec("targetVx", "targetVy", m.targetVelocity, kMaxSpeed);
    m.velocity = vec("vx", "vy", m.velocity, kMaxSpeed);
    m.groundNormal = vec("groundNx", "groundNy", m.groundNormal, 1);  // unit normals
    m.currentNormal = vec("contactNx", "contactNy", m.currentNormal, 1);
    m.hitPoint = vec("contactX", "contactY", m.hitPoint, kMaxCoordinate);
    m.distance = Float(start, "castDistance", m.distance, kMaxSpeed);  // a step's move
    m.grounded = start.Get("grounded", m.grounded) != 0;
    m.hitTag = static_cast<TagId>(std::clamp<int64_t>(start.Get("contactTag", m.hitTag), 0, INT32_MAX));
    player->SetMotion(m);
    Player::Carried b = player->carried();
    b.movement = vec("moveX", "moveY", b.movement, 1);  // a direction of walking
    b.hitVelocity = vec("hitVx", "hitVy", b.hitVelocity, kMaxSpeed);
    b.jumpTime = Float(start, "jumpTime", b.jumpTime, kMaxTime);
    b.hitTorque = Float(start, "hitTorque", b.hitTorque, kMaxSpeed);
    b.curAngle = std::clamp(Float(start, "angle", b.curAngle, 180), 0.0f, 180.0f);
    b.lastHitTime = Float(start, "lastHit", b.lastHitTime, kMaxTime);
    // A recording from before the drops kept their own time: the last hit's was theirs too.
    b.lastWaterTime = Float(start, "lastWater", b.lastHitTime, kMaxTime);
    b.deathTime = Float(start, "deathTime", b.deathTime, kMaxTime);
    b.hitDirection = Float(start, "hitSide", b.hitDirection, 1);
    b.wallHitOffset = Float(start, "wallOffset", b.wallHitOffset, kMaxCoordinate);
    b.jumped = start.Get("jumped", b.jumped) != 0;
    b.shadowMode = start.Get("inRift", b.shadowMode) != 0;
    b.shadowUnlocked = start.Get("riftFound", b.shadowUnlocked) != 0;
    player->SetCarried(b);
    if (PlayerHead::instance) {
      PlayerHead::instance->hidden = start.Get("headHidden", PlayerHead::instance->hidden) != 0;
      PlayerHead::instance->hiddenHalf = start.Get("headDucked", PlayerHead::instance->hiddenHalf) != 0;
    }
    if (player->headAnimator)
      for (size_t i = 0; i < kHeadBools; ++i) {
        const int id = player->headAnimator->ParameterId(kHeadBoolNames[i]);
        if (id >= 0)
          player->headAnimator->SetBool(id, start.Get(std::string("head_") + kHeadBoolNames[i],
                                                      player->headAnimator->GetBool(id)) != 0);
      }
    if (player->hit) {
      const Vec3 at = player->hit->position();
      player->hit->SetPosition(
          {Float(start, "hitMarkX", at.x, kMaxCoordinate), Float(start, "hitMarkY", at.y, kMaxCoordinate), at.z});
    }
    if (player->headAnimator) {
      Transform& t = player->headAnimator->transform();
      const Vec3 p = t.localPosition(), s = t.localScale();
      t.SetLocalPosition({Float(start, "headX", p.x, kMaxCoordinate), Float(start, "headY", p.y, kMaxCoordinate), p.z});
      t.SetLocalRotation(Float(start, "headTurn", t.localRotation(), kMaxTurn));
      t.SetLocalScale({Float(start, "headSx", s.x, kMaxScale), Float(start, "headSy", s.y, kMaxScale), s.z});
    }
  }
  // How far the game's own videos had loaded (a recording without it: as far as the fresh scene got).
  if (LocalAds* ads = LocalAds::Installed()) {
    const std::array<float, 2> loads = ads->loads();
    ads->SetLoads({Float(start, "adRewardedLoad", loads[0], kMaxTime), Float(start, "adVideoLoad", loads[1], kMaxTime)});
  }
  // What the restart itself resets (the box put back, its head told to come out) it resets alike.
  gm->RestartWithSeed(start.runSeed);
  // A recording from before the restart reset the box's timers carried them across it: they
  // stand again as it kept them, so it replays as it was played.
  if (Player* player = Player::instance) {
    static constexpr std::string_view kCarriedAcross[] = {"jumped", "jumpTime", "lastHit", "lastWater", "deathTime"};
    if (std::any_of(start.values.begin(), start.values.end(), [](const RunStart::Value& v) {
          return std::find(std::begin(kCarriedAcross), std::end(kCarriedAcross), v.name) != std::end(kCarriedAcross);
        })) {
      Player::Carried b = player->carried();
      b.jumped = start.Get("jumped", b.jumped) != 0;
      b.jumpTime = Float(start, "jumpTime", b.jumpTime, kMaxTime);
      b.lastHitTime = Float(start, "lastHit", b.lastHitTime, kMaxTime);
      b.lastWaterTime = Float(start, "lastWater", b.lastHitTime, kMaxTime);
      b.deathTime = Float(start, "deathTime", b.deathTime, kMaxTime);
      player->SetCarried(b);
    }
  }
  const int games = Count(start, "gamesCount", gm->gamesCount);
  gm->RestoreCounters(games, Chance(start, "coinsChance", gm->adCoinsChance),
                      Chance(start, "continueChance", static_cast<float>(std::clamp(games, 0, 100))),
                      Count(start, "continueScore", gm->continumScore));
}

}  // namespace hm
