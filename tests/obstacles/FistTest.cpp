// The fist, built from the scene's own template and stood on a hand-made riser beside the game's own box:
// its reach probe, what its glove does to the box, and what the rest of it does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../player/PlayerWorld.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "obstacles/Fist.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Tags.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/PolylineRenderer.h"
#include "scene/GameScene.h"
#include "scene/ObstacleTemplates.h"

namespace hm {
namespace {

using test::PlayerWorld;

// One tick, one physics step (the world steps at the tick here): a hit is the last thing its tick does.
constexpr float kStep = Clock::kTickSeconds;

// A riser at x = 0 from y = 0 to 0.4. Rising: floor on the left, wall on the right (the fist punches
// left); falling: the mirror image (the fist, mirrored, punches right).
std::vector<Vec2> Riser(int dir) {
  if (dir > 0) return {{-3, 0}, {0, 0}, {0, 0.4f}, {3, 0.4f}};
  return {{-3, 0.4f}, {0, 0.4f}, {0, 0}, {3, 0}};
}

// Records which objects touched the box.
class Touches : public Behaviour<Touches> {
 public:
  std::vector<std::string> names;
  void OnCollisionEnter(const Collision& c) override { names.push_back(c.gameObject->name()); }
  bool Saw(const std::string& n) const { return std::find(names.begin(), names.end(), n) != names.end(); }
};

struct FistWorld {
  PlayerWorld w;
  LevelGenerator* gen = nullptr;
  Obstacle record;
  Fist* tmpl = nullptr;

  explicit FistWorld(int dir, Vec2 boxAt) : w(Riser(dir), boxAt) {
    // The probe's length comes from the generator's longest tread; the stairs here are the test's own,
    // so the generator publishes itself and is switched off before it builds anything.
    GameObject& genObj = w.scene.CreateObject("LevelGenerator");
    gen = &genObj.AddComponent<LevelGenerator>();
    gen->horizontalLength = GameTuning::Default().treads;
    w.scene.clock().fixedDeltaTime = kStep;
    gen->SetEnabled(false);
    record = BuildFistTemplate(w.scene, GameTuning::Default());
    tmpl = record.obj[0]->gameObject().GetComponent<Fist>();
    tmpl->hideDelay = {0.3f, 0.3f};  // the box has settled by the first punch
    tmpl->drawDelay = {5, 5};        // and the glove then stays out for the whole test
  }
  /// As the generator places one: a copy on the riser, mirrored by the stair's direction, with its reach.
  Fist& Place(Vec2 at, int dir, float punchDistance) {
    GameObject& copy = w.scene.Instantiate(record.obj[0]->gameObject(), {at.x, at.y, 0});
    copy.transform().SetLocalScale({static_cast<float>(dir), 1, 1});
    Fist& f = *copy.GetComponent<Fist>();
    f.SetDistance(punchDistance);
    return f;
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) w.Frame(false);
  }
  /// Frames until `done`; false if it never happened within `limit`.
  template <class F>
  bool Until(F done, int limit = 300) {
    for (int i = 0; i < limit && !done(); ++i) Step();
    return done();
  }
  /// A solid block on `layer`, its near face at x = `face`, standing on the floor.
  GameObject& Block(float face, int dir, int layer, const char* tag = "Untagged") {
    GameObject& o = w.scene.CreateObject("Block");
    o.SetLayer(layer);
    o.SetTag(Tags::Id(tag));
    o.transform().SetPosition({face - dir * 0.1f, 0.3f, 0});
    o.AddComponent<BoxCollider>().size = {0.2f, 0.6f};
    return o;
  }
};

float GloveX(const Fist& f) { return f.fist->localPosition().x; }
bool FullyOut(const Fist& f) { return !f.hidden && !f.punch && GloveX(f) == -f.offsetAmount; }

// ---- The reach probe ----------------------------------------------------------------------------------

TEST(FistReach, WithNothingInFrontOneReachIsDrawnAndKept) {
  struct Case {
    float punchDistance;
    float lo;
  } cases[] = {{0, 0.35f}, {0.2f, 0.35f}, {0.9f, 0.9f}, {1.2f, 1.2f}};
  for (const Case& c : cases) {
    for (uint64_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "punch distance " << c.punchDistance << ", seed " << seed);
      FistWorld fw(1, {-2.6f, 0.26f});
      Random::Seed(seed);
      Fist& f = fw.Place({0, 0.2f}, 1, c.punchDistance);
      fw.Step();
      const float reach = f.offsetAmount;
      EXPECT_GE(reach, c.lo);
      EXPECT_LE(reach, 1.25f);
      ASSERT_TRUE(fw.Until([&] { return FullyOut(f); })) << "punches all the way out";
      EXPECT_EQ(f.offsetAmount, reach) << "drawn once, kept";
      EXPECT_TRUE(f.gameObject().activeSelf());
    }
  }
}

TEST(FistReach, SomethingInFrontSetsTheReachEveryFrameAndFollowsIt) {
  struct Case {
    const char* name;
    int layer;
    const char* tag;
    bool traced;
  } cases[] = {{"a wall", SceneLayers::Level, "Untagged", false},
               {"an obstacle", SceneLayers::Obstacle, "obstacle", true}};
  for (const Case& c : cases) {
    for (int dir : {1, -1}) {
      SCOPED_TRACE(testing::Message() << c.name << ", direction " << dir);
      FistWorld fw(dir, {-2.6f * dir, 0.26f});
      Fist& f = fw.Place({0, 0.2f}, dir, 0);
      GameObject& block = fw.Block(-0.9f * dir, dir, c.layer, c.tag);
      Log::Clear();
      fw.Step();
      // The probe starts at the checker, clear of the riser; a circle touches the face a radius early.
      const float checker = std::fabs(f.checkerStart->position().x);
      const float expected = 0.9f - checker - f.checkRadius;
      EXPECT_NEAR(f.offsetAmount, expected, 1e-3f);
      EXPECT_EQ(Log::Contains("+"), c.traced);
      // The thing moves away and back: the reach goes with it.
      for (float face : {1.1f, 0.7f}) {
        block.transform().SetPosition({-(face + 0.1f) * dir, 0.3f, 0});
        fw.Step();
        EXPECT_NEAR(f.offsetAmount, face - checker - f.checkRadius, 1e-3f) << "face at " << face;
      }
      ASSERT_TRUE(fw.Until([&] { return FullyOut(f); }));
      EXPECT_NEAR(f.fist->position().x, -dir * f.offsetAmount, 1e-4f) << "out to the reach, short of it";
    }
  }
}

TEST(FistReach, WithoutRoomToPunchTheFistRemovesItselfOnThatFrame) {
  struct Case {
    float gap;  // probe distance to the thing in front
    bool gone;
  } cases[] = {{0.30f, true}, {0.34f, true}, {0.40f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "room " << c.gap);
    FistWorld fw(1, {-2.6f, 0.26f});
    Fist& f = fw.Place({0, 0.2f}, 1, 0);
    const float checker = std::fabs(f.checkerStart->position().x);
    fw.Block(-(c.gap + checker + f.checkRadius), 1, SceneLayers::Level);
    fw.Step();
    EXPECT_EQ(!f.gameObject().activeSelf(), c.gone);
    EXPECT_EQ(f.disabled(), c.gone);
    EXPECT_EQ(f.fist->localPosition(), f.startPos());
  }
}

// ---- The glove and the box ----------------------------------------------------------------------------

TEST(FistHit, APunchFlingsTheBoxAwayFromTheRootAndTheGloveRecoilsAndHolds) {
  for (int dir : {1, -1}) {
    SCOPED_TRACE(testing::Message() << "direction " << dir);
    FistWorld fw(dir, {-0.9f * dir, 0.26f});
    Fist& f = fw.Place({0, 0.2f}, dir, 1.2f);
    float before = GloveX(f);
    ASSERT_TRUE(fw.Until([&] {
      if (fw.w.player->hitTimes() > 0) return true;
      before = GloveX(f);
      return false;
    })) << "the glove reaches the box";
    EXPECT_EQ(fw.w.player->hitTimes(), 1);
    const Vec2 v = fw.w.body->velocity();
    EXPECT_NEAR(v.x, -3.0f * dir, 1e-4f) << "flung away from the fist's root";
    EXPECT_NEAR(v.y, 1.5f, 1e-4f);
    const float held = GloveX(f);
    EXPECT_NEAR(held - before, 0.1f, 1e-5f) << "recoils towards its base";
    EXPECT_TRUE(f.punch) << "still punching through the hold";
    // Holds for hitHideDelay, then pulls back.
    int frames = 0;
    while (GloveX(f) == held && frames < 100) {
      fw.Step();
      ++frames;
    }
    EXPECT_NEAR(frames * kStep, f.hitHideDelay, kStep + 1e-4f);
    EXPECT_GT(GloveX(f), held) << "then back towards the wall";
  }
}

TEST(FistHit, AGloveHitAsItLeavesTheWallRecoilsNoDeeperThanItsHiddenPlace) {
  FistWorld fw(1, {-0.27f, 0.26f});  // the box pressed to the riser
  fw.tmpl->drawSpeed = 2;             // the glove meets it less than a recoil out of the wall
  Fist& f = fw.Place({0, 0.2f}, 1, 1.2f);
  float before = 0;
  ASSERT_TRUE(fw.Until([&] {
    if (fw.w.player->hitTimes() > 0) return true;
    before = GloveX(f);
    return false;
  }));
  ASSERT_GT(before, -0.1f) << "hit within a recoil of the wall";
  EXPECT_EQ(GloveX(f), f.startPos().x) << "back in its place, no deeper";
  fw.Step();
  EXPECT_GE(f.spring->localScale().x, 0) << "the spring never turns inside out";
}

TEST(FistHit, TouchingTheGloveOutOfAPunchKnocksWithASpinTowardsTheBoxsSide) {
  struct Case {
    const char* name;
    float alongGlove;  // box centre, from the glove's knuckles along the punch's back direction
    float side;        // sign of the box's x relative to the contact, in the root's frame
    bool nudged;       // the box is on the base side: the glove moves further out and holds
  } cases[] = {{"in front of the knuckles", -0.1f, -1, false}, {"behind the cuff", 0.27f, 1, true}};
  for (const Case& c : cases) {
    for (int dir : {1, -1}) {
      for (uint64_t seed : {1u, 2u}) {
        SCOPED_TRACE(testing::Message() << c.name << ", direction " << dir << ", seed " << seed);
        FistWorld fw(dir, {-2.6f * dir, 0.26f});
        Random::Seed(seed);
        Fist& f = fw.Place({0, 0.2f}, dir, 1.2f);
        ASSERT_TRUE(fw.Until([&] { return FullyOut(f); }));
        const float out = GloveX(f);
        // Dropped onto the glove's top from just above.
        const float x = (out + c.alongGlove) * dir;
        fw.w.player->Respawn({x, 0.58f, 0}, true);
        ASSERT_TRUE(fw.Until([&] { return fw.w.player->hitTimes() > 0; }, 60));
        EXPECT_NEAR(fw.w.body->velocity().Length(), 2.0f, 1e-4f) << "power 2";
        EXPECT_EQ(f.torqueDirection(), c.side * dir);
        EXPECT_EQ(f.lastTorque() > 0 ? 1.0f : -1.0f, c.side * dir);
        EXPECT_GE(std::fabs(f.lastTorque()), 0.25f);
        EXPECT_LE(std::fabs(f.lastTorque()), 2.0f);
        EXPECT_NEAR(GloveX(f), c.nudged ? out - 0.05f : out, 1e-5f);
        if (c.nudged) {
          EXPECT_FALSE(f.hidden);
          // Holds at most 1.5 x hitHideDelay, then pulls back.
          int frames = 0;
          while (GloveX(f) == out - 0.05f && frames < 100) {
            fw.Step();
            ++frames;
          }
          EXPECT_LE(frames * kStep, 1.5f * f.hitHideDelay + kStep + 1e-4f);
        }
      }
    }
  }
}

// A tread 0.8 wide between two risers, a fist set into each, facing each other across it (as the
// generator places them at a dip). The glove is placed, not driven, so the physics can push the box out of
// it only by the overlap: a glove set deep into a box lying on the tread threw it out through the tread.
// It stops where it meets the box, standing or lying, awake or asleep, and the hit throws the box.
TEST(FistHit, AGloveNeverPushesTheBoxThroughTheTread) {
  for (bool lying : {true, false}) {  // knocked over onto its side and at rest, or standing under control
    for (float height : {0.1f, 0.2f}) {  // the fists' roots above the tread
      int through = 0, unhit = 0, tried = 0;
      // Every place on the tread, so the glove's steps meet the box at every depth a step can reach.
      for (float x = 0.27f; x < 0.52f; x += 0.0125f, ++tried) {
        SCOPED_TRACE(testing::Message() << (lying ? "lying" : "standing") << ", fists " << height << " up, box at "
                                        << x);
        FistWorld fw(1, {x, 0.26f});
        fw.w.stairs->SetPoints(std::vector<Vec2>{{-3, 0.4f}, {0, 0.4f}, {0, 0}, {0.8f, 0}, {0.8f, 0.4f}, {3, 0.4f}});
        fw.tmpl->hideDelay = {30, 30};  // the left one stays in its wall
        fw.Place({0, height}, -1, 1.2f);
        fw.tmpl->hideDelay = {0.6f, 0.6f};
        fw.Place({0.8f, height}, 1, 1.2f);
        fw.Step(5);
        if (lying) {
          fw.w.box->transform().SetRotation(90);
          fw.w.player->Hit(nullptr, fw.w.player->Position().xy(), 0, 0, 0);  // knocked, with no speed
        }
        const int before = fw.w.player->hitTimes();
        float lowest = 1;
        // The game's frames: shorter than a physics step, so a step may see the glove move twice.
        for (int i = 0; i < 120 && !fw.w.gm->gameOver; ++i) {
          fw.w.Frame(false);
          lowest = std::min(lowest, fw.w.player->Position().y);
        }
        unhit += fw.w.player->hitTimes() == before;
        through += lowest < 0.2f;  // the centre of a box lying or standing on the tread is 0.25 up
      }
      SCOPED_TRACE(testing::Message() << (lying ? "lying" : "standing") << ", fists " << height << " up");
      EXPECT_EQ(through, 0) << "of " << tried << " boxes went into the tread";
      EXPECT_EQ(unhit, 0) << "of " << tried << " boxes were never hit";
    }
  }
}

TEST(FistHit, TheBaseAndTheSpringNeverHurt) {
  FistWorld fw(1, {-2.6f, 0.26f});
  Fist& f = fw.Place({0, 0.2f}, 1, 1.2f);
  Touches& touches = fw.w.box->AddComponent<Touches>();
  ASSERT_TRUE(fw.Until([&] { return FullyOut(f); }));
  // Pressed to the riser, across the stretched spring and against the plate, clear of the glove.
  fw.w.player->Respawn({-0.27f, 0.26f, 0}, true);
  fw.Step(30);
  EXPECT_TRUE(touches.Saw("Spring"));
  EXPECT_TRUE(touches.Saw("Base"));
  EXPECT_FALSE(touches.Saw("Glove"));
  EXPECT_EQ(fw.w.player->hitTimes(), 0);
  EXPECT_TRUE(fw.w.kinematic()) << "still the player's to move";
}

// ---- The damaging collider, freezing ------------------------------------------------------------------

TEST(FistZone, TheGloveHurtsOnlyWhilePunchingOrClearlyOut) {
  FistWorld fw(1, {-2.6f, 0.26f});
  fw.tmpl->drawDelay = {0.2f, 0.2f};
  Fist& f = fw.Place({0, 0.2f}, 1, 1.2f);
  bool sawHiddenOff = false, sawOutOn = false, sawBarelyOutOff = false;
  for (int i = 0; i < 150; ++i) {
    fw.Step();
    const bool on = f.punchZone->enabled();
    if (f.hidden && !f.punch) {
      sawHiddenOff |= !on;
      EXPECT_FALSE(on) << "frame " << i;
    }
    if (!f.hidden && f.punchProgress() > 0.15f) {
      EXPECT_TRUE(on) << "frame " << i;
    }
    if (!f.hidden && f.punchProgress() > 0.9f) sawOutOn |= on;
    if (!f.hidden && !f.punch && f.punchProgress() > 0 && f.punchProgress() <= 0.15f) {
      EXPECT_FALSE(on) << "frame " << i;
      sawBarelyOutOff = true;
    }
    if (f.punch) {
      EXPECT_TRUE(on) << "frame " << i;
    }
  }
  EXPECT_TRUE(sawHiddenOff && sawOutOn && sawBarelyOutOff) << "a whole cycle was seen";

  // Stopped mid-punch, it stays dangerous through the hold, the pull-back and the hidden wait.
  ASSERT_TRUE(fw.Until([&] { return f.punch && f.punchProgress() > 0.3f; }));
  f.OnPunch(0.025f, 0.1f);
  ASSERT_TRUE(fw.Until([&] { return f.hidden; }));
  fw.Step();
  EXPECT_TRUE(f.punch);
  EXPECT_EQ(f.punchProgress(), 0);
  EXPECT_TRUE(f.punchZone->enabled()) << "hidden, but the punch never finished";
}

TEST(FistFreeze, AtGameOverTheFistHoldsStillAndStopsMeasuring) {
  FistWorld fw(1, {-2.6f, 0.26f});
  Fist& f = fw.Place({0, 0.2f}, 1, 0);
  GameObject& block = fw.Block(-1.0f, 1, SceneLayers::Level);
  ASSERT_TRUE(fw.Until([&] { return f.punch && GloveX(f) < -0.2f; }));
  fw.w.gm->gameOver = true;
  const float x = GloveX(f), reach = f.offsetAmount;
  block.transform().SetPosition({-0.7f, 0.3f, 0});
  fw.Step(30);
  EXPECT_EQ(GloveX(f), x);
  EXPECT_EQ(f.offsetAmount, reach);
  fw.w.gm->gameOver = false;
  fw.Step();
  EXPECT_NE(GloveX(f), x) << "moves again once the run goes on";
}

// ---- Two fists across one tread -----------------------------------------------------------------------

TEST(FistTrigger, TwoGlovesPunchingAcrossOneTreadStopEachOther) {
  // A falling riser at x = 0 and a rising one at x = 1: each fist punches towards the other's wall.
  FistWorld fw(-1, {-2.6f, 0.66f});
  fw.w.AddEdge({{1, 0}, {1, 0.4f}, {3, 0.4f}});
  Fist& a = fw.Place({0, 0.2f}, -1, 0);
  Fist& b = fw.Place({1, 0.2f}, 1, 0);
  fw.Step();
  ASSERT_GT(a.offsetAmount + b.offsetAmount, 1.2f) << "without stopping, the gloves would pass each other";
  float closest = 10;
  ASSERT_TRUE(fw.Until([&] {
    closest = std::min(closest, b.fist->position().x - a.fist->position().x);
    return !a.hidden && !b.hidden;
  }));
  // Meeting is touching, to float rounding; passing would be a whole tick's travel or more.
  EXPECT_GT(closest, -1e-5f) << "the knuckles meet, they never pass";
  EXPECT_LT(closest, 0.15f);
  EXPECT_GT(GloveX(a), -a.offsetAmount) << "stopped short of its reach";
  EXPECT_GT(GloveX(b), -b.offsetAmount);
  // Each holds half a second where it stopped.
  const float ax = GloveX(a);
  fw.Step(20);
  EXPECT_EQ(GloveX(a), ax);
}

// ---- Placed by the generator --------------------------------------------------------------------------

TEST(FistPlacement, EachFistTheGeneratorPlacesCarriesThatStairsReach) {
  GameManager::gameMode = 1;
  Scene scene(5);
  auto world = std::make_unique<PhysicsWorld>(scene);
  PhysicsWorld& physics = *world;
  scene.OwnSystem(std::move(world));
  DefineSceneLayers(scene, physics);
  GameObject& box = scene.CreateObject("box");
  scene.CreateObject("GameManager").AddComponent<GameManager>().player = &box.transform();
  GameObject& genObj = scene.CreateObject("LevelGenerator");
  LevelGenerator& gen = genObj.AddComponent<LevelGenerator>();
  gen.player = &box.transform();
  gen.horizontalLength = GameTuning::Default().treads;
  gen.verticalLength = GameTuning::Default().risers;
  gen.buildDistance = 60;
  gen.coinChance = {0, 0};
  gen.obstacleChance = {100, 100};
  gen.fist = BuildFistTemplate(scene, GameTuning::Default());  // the only kind with a template
  scene.Load();
  size_t seen = 0;
  int fists = 0;
  for (int frame = 0; frame < 400; ++frame) {
    scene.Tick(1.0f / 60);
    const auto& obs = gen.obstacles();
    for (; seen < obs.size(); ++seen) {
      Fist* f = obs[seen]->gameObject().GetComponent<Fist>();
      ASSERT_NE(f, nullptr);
      ++fists;
      if (seen + 1 == obs.size()) {
        EXPECT_EQ(f->punchDistance, gen.lastPunchDistance()) << "fist " << seen;
      }
      EXPECT_GT(f->punchDistance, 0) << "fist " << seen;
    }
  }
  EXPECT_GT(fists, 5);
  GameManager::gameMode = 0;
}

}  // namespace
}  // namespace hm
