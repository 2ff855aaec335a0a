#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "AllocationCount.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "obstacles/Saw.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/physics/EdgeCollider.h"
#include "platform/render/PolylineRenderer.h"

namespace hm {
namespace {

constexpr float kFrame = 1.0f / 60;

// A generator with a coin pool, plain obstacle templates (named after their kind), a line and a collider.
struct LevelScene {
  explicit LevelScene(float mode, uint64_t seed = 1) : scene(seed) {
    GameManager::gameMode = mode;
    player = &scene.CreateObject("player");
    GameObject& genObj = scene.CreateObject("level");
    gen = &genObj.AddComponent<LevelGenerator>();
    line = &genObj.AddComponent<PolylineRenderer>();
    col = &genObj.AddComponent<EdgeCollider>();
    gen->player = &player->transform();
    gen->line = line;
    gen->lineCol = col;
    gen->startLength = 2;
    gen->horizontalLength = {0.25f, 1.2f};
    gen->verticalLength = {0.2f, 0.6f};
    gen->buildDistance = 10;
    gen->coinChance = {0, 0};
    gen->obstacleChance = {0, 0};
    for (int i = 0; i < 4; ++i) {
      GameObject& c = scene.CreateObject("coin" + std::to_string(i));
      c.SetActive(false);
      coins.push_back(&c);
      gen->coins.push_back(&c.transform());
    }
    struct Kind {
      Obstacle* rec;
      const char* name;
      float offset;
    } kinds[] = {{&gen->saw, "saw", 0.3f},  {&gen->dog, "dog", 0.4f}, {&gen->spike, "spike", 0.1f},
                 {&gen->fist, "fist", 0.15f}, {&gen->tap, "tap", 0.3f}, {&gen->spider, "spider", 0.5f}};
    for (const Kind& k : kinds) {
      int count = k.rec == &gen->spider ? 3 : 1;
      for (int i = 0; i < count; ++i) {
        std::string name = count > 1 ? std::string(k.name) + std::to_string(i) : k.name;
        k.rec->obj.push_back(&scene.CreateObject(name, &scene.TemplateRoot()).transform());
      }
      k.rec->offset = k.offset;
    }
  }
  ~LevelScene() { GameManager::gameMode = 0; }

  void Run(int frames) {
    for (int i = 0; i < frames; ++i) scene.Tick(kFrame);
  }
  int ActiveCoins() const {
    int n = 0;
    for (auto* c : coins) n += c->activeSelf();
    return n;
  }

  Scene scene;
  GameObject* player = nullptr;
  LevelGenerator* gen = nullptr;
  PolylineRenderer* line = nullptr;
  EdgeCollider* col = nullptr;
  std::vector<GameObject*> coins;
};

// One stair read back from the point list: riser from `foot` to `up`, tread from `up` to `forward`.
struct Stair {
  Vec3 foot, up, forward;
  float v() const { return std::fabs(up.y - foot.y); }
  int dir() const { return up.y > foot.y ? 1 : -1; }
  float h() const { return forward.x - up.x; }
};
std::vector<Stair> Stairs(const std::vector<Vec3>& p) {
  std::vector<Stair> s;
  for (size_t i = 2; i + 1 < p.size(); i += 2) s.push_back({p[i - 1], p[i], p[i + 1]});
  return s;
}

TEST(LevelGenerator, StartSegmentThenTwoBatchesOneStairPerFrameSolidAtOnceDrawnAtBatchEnds) {
  LevelScene ls(0);
  ls.gen->buildDistance = -100;  // no batches beyond the first two
  ls.gen->transform().SetPosition({1, 2, 0});
  ls.scene.Load();
  struct Expect {
    int points, drawn;
  } frames[] = {{6, 6}, {10, 6}, {14, 6}, {16, 6}, {18, 16}, {18, 16}, {18, 18}, {18, 18}};
  for (size_t f = 0; f < std::size(frames); ++f) {
    ls.Run(1);
    EXPECT_EQ(ls.gen->levelPoints().size(), static_cast<size_t>(frames[f].points)) << "frame " << f;
    EXPECT_EQ(ls.line->positionCount(), frames[f].drawn) << "frame " << f;
    // Solid at once, though drawn only at the batch's end: what is placed over a stair, or reaches it from
    // beyond the staircase's end, meets its tread.
    EXPECT_EQ(ls.col->points().size(), static_cast<size_t>(frames[f].points)) << "frame " << f;
  }
  const auto& p = ls.gen->levelPoints();
  EXPECT_EQ(p[0], (Vec3{1, 2, 0}));
  EXPECT_EQ(p[1], (Vec3{3, 2, 0}));
  // The collider holds the same points in the generator's local space.
  ASSERT_EQ(ls.col->points().size(), 18u);
  EXPECT_NEAR(ls.col->points()[5].x, p[5].x - 1, 1e-5);
  EXPECT_NEAR(ls.col->points()[5].y, p[5].y - 2, 1e-5);
  EXPECT_FALSE(ls.gen->building());
}

TEST(LevelGenerator, ClassicStairsOnlyRiseAndCarryNoObstacles) {
  LevelScene ls(0, 3);
  ls.gen->buildDistance = 150;  // the box stands still at 0: a long level, nothing trimmed
  ls.gen->obstacleChance = {100, 100};
  ls.gen->coinChance = {0, 100};  // classic takes min: no coins
  ls.scene.Load();
  ls.Run(400);
  auto stairs = Stairs(ls.gen->levelPoints());
  ASSERT_GT(stairs.size(), 100u);
  for (const Stair& s : stairs) {
    ASSERT_EQ(s.dir(), 1);
    ASSERT_EQ(s.up.x, s.foot.x) << "risers are vertical";
    ASSERT_EQ(s.forward.y, s.up.y) << "treads are flat";
    ASSERT_GE(s.h(), 0.1f - 1e-6f);
    ASSERT_LE(s.h(), 1.2f + 1e-6f);
  }
  EXPECT_TRUE(ls.gen->obstacles().empty());
  EXPECT_EQ(ls.ActiveCoins(), 0);
  EXPECT_GE(ls.gen->levelPoints().back().x, 150);
}

// The slot each rising riser closes: from its foot back to the nearest wall on its left standing above
// that foot. A slot the box fits in without room for a run-up is a pit it can never hop out of: the stair
// falls instead. Slots narrower than the box are cracks (the rift) and stay. A slot may hold a crack and
// a tread, as well as a single tread between a riser down and one up.
TEST(LevelGenerator, NoPitTheBoxCannotHopOutOfOnlyCracks) {
  struct Case {
    float boxWidth, clearance;
    bool pitsAllowed;
  } cases[] = {{0, 0, true}, {0.5f, 0.27f, false}};
  for (const Case& c : cases) {
    int pits = 0, cracks = 0, slotsWithACrack = 0;
    for (uint64_t seed = 1; seed <= 12; ++seed) {
      LevelScene ls(1, seed);
      ls.gen->buildDistance = 150;  // the box stands still at 0: a long level, nothing trimmed
      ls.gen->boxWidth = c.boxWidth;
      ls.gen->pitClearance = c.clearance;
      ls.scene.Load();
      ls.Run(400);
      const auto& p = ls.gen->levelPoints();
      for (size_t r = 2; r + 1 < p.size(); r += 2) {  // p[r - 1] -> p[r] is a riser
        const Vec3 foot = p[r - 1];
        if (p[r].y <= foot.y) continue;
        // The slot at each floor height from the riser's foot up to its top: back to the first point
        // standing above that floor. The box stands across a crack, on the crack's far side.
        float floor = foot.y;
        bool crackInside = false;
        for (size_t k = r - 1; k-- > 0;) {
          const float w = foot.x - p[k].x;
          if (w >= 0.77f || floor >= p[r].y - 0.01f) break;
          if (p[k].y <= floor + 0.01f) continue;
          if (w >= 0.5f) {
            ++pits;
            slotsWithACrack += crackInside;
            break;
          }
          ++cracks;
          crackInside = true;
          floor = p[k].y;
        }
      }
    }
    SCOPED_TRACE(c.pitsAllowed ? "rule off" : "rule on");
    EXPECT_GT(cracks, 5) << "cracks stay: they are the way into the rift";
    if (c.pitsAllowed) {
      EXPECT_GT(pits, 5) << "without the rule these stairs make pits, so the check below can fail";
      EXPECT_GT(slotsWithACrack, 0) << "and some of them hold a crack beside their tread";
    } else {
      EXPECT_EQ(pits, 0);
    }
  }
}

TEST(LevelGenerator, RisersFollowTheShortTreadRule) {
  LevelScene ls(1, 5);
  ls.gen->buildDistance = 150;
  ls.gen->horizontalLength = {0.3f, 0.6f};  // many short treads
  ls.scene.Load();
  ls.Run(400);
  auto stairs = Stairs(ls.gen->levelPoints());
  ASSERT_GT(stairs.size(), 200u);
  int shortFollowers = 0, down = 0;
  for (size_t i = 1; i < stairs.size(); ++i) {
    float prevH = stairs[i - 1].h(), v = stairs[i].v();
    down += stairs[i].dir() < 0;
    if (prevH < 0.3f) {
      ++shortFollowers;
      ASSERT_GE(v, std::min(0.1f, 2 * prevH) - 1e-5f) << i;
      ASSERT_LE(v, std::max(0.1f, 2 * prevH) + 1e-5f) << i;
    } else {
      ASSERT_GE(v, 0.2f - 1e-5f) << i;
      ASSERT_LE(v, 0.6f + 1e-5f) << i;
    }
  }
  EXPECT_GT(shortFollowers, 20);
  EXPECT_GT(down, 0) << "hardcore stairs turn down";
}

TEST(LevelGenerator, AfterADogRisersAreAtLeastPointThree) {
  // The same seed with and without a dog placed first; obstacles off so the dog stays the last one.
  auto lowRisers = [](bool dogFirst) {
    LevelScene ls(1, 9);
    ls.gen->buildDistance = 60;
    ls.gen->verticalLength = {0.05f, 0.5f};
    ls.gen->horizontalLength = {0.1f, 1.0f};  // no tread counts as short
    ls.gen->enableObstacles = false;
    ls.scene.Load();
    if (dogFirst) ls.gen->PlaceDog({0, 0, 0});
    ls.Run(300);
    auto stairs = Stairs(ls.gen->levelPoints());
    EXPECT_GT(stairs.size(), 50u);
    int low = 0;
    // The dog is placed before the first frame, so every stair of the level comes after it.
    for (const Stair& s : stairs) low += s.v() < 0.3f;
    return low;
  };
  EXPECT_GT(lowRisers(false), 10);
  EXPECT_EQ(lowRisers(true), 0);
}

TEST(LevelGenerator, HardcoreObstaclesKeepTheirPlacementRules) {
  LevelScene ls(1, 11);
  ls.gen->buildDistance = 400;
  ls.gen->obstacleChance = {100, 100};
  ls.scene.Load();
  ls.Run(1200);
  const auto& points = ls.gen->levelPoints();
  const auto& obs = ls.gen->obstacles();
  ASSERT_GT(obs.size(), 60u);
  std::map<std::string, int> kinds;
  auto kindOf = [](const Transform& t) {
    std::string n = t.gameObject().name();
    return n.rfind("spider", 0) == 0 ? std::string("spider") : n;
  };
  auto offsetOf = [&](const std::string& k) {
    return k == "dog" ? 0.4f : k == "tap" ? 0.3f : k == "spider" ? 0.5f : 0.0f;
  };
  for (size_t i = 0; i < obs.size(); ++i) {
    const Transform& o = *obs[i];
    std::string k = kindOf(o);
    ++kinds[k];
    EXPECT_EQ(o.rotation(), 0);
    if (i == 0) continue;
    std::string prev = kindOf(*obs[i - 1]);
    EXPECT_FALSE(prev == "fist" && k == "dog") << i;
    EXPECT_FALSE(prev == "dog" && k == "fist") << i;
    EXPECT_FALSE(prev == k && (k == "tap" || k == "spider")) << i;
    Vec3 prevPos = obs[i - 1]->position();
    if (k == "tap" && (prev == "dog" || prev == "spider")) {
      EXPECT_GE(std::fabs(o.position().x - prevPos.x), 2 * (offsetOf(prev) + 0.3f) - 1e-4f) << i;
    }
    if (k == "spider" && (prev == "dog" || prev == "tap")) {
      EXPECT_GE(std::fabs(o.position().x - prevPos.x), offsetOf(prev) + 0.5f - 1e-4f) << i;
    }
    if (k == "fist") {
      // On a riser, mirrored when the riser goes down.
      bool found = false;
      for (size_t j = 1; j < points.size(); ++j) {
        Vec3 a = points[j - 1], b = points[j];
        if (a.x != b.x || a.x != o.position().x) continue;
        if (o.position().y < std::min(a.y, b.y) || o.position().y > std::max(a.y, b.y)) continue;
        found = true;
        EXPECT_EQ(o.localScale().x, b.y > a.y ? 1.0f : -1.0f) << i;
        EXPECT_GT(std::fabs(b.y - a.y), 2 * 0.15f) << "fist " << i << " needs a riser over twice its offset";
      }
      EXPECT_TRUE(found) << "fist " << i << " is on a riser";
    }
    if (k == "spike") {
      bool onTread = false;
      for (size_t j = 1; j < points.size(); ++j) {
        Vec3 a = points[j - 1], b = points[j];
        if (a.y != b.y || a.y != o.position().y || o.position().x < a.x || o.position().x > b.x) continue;
        onTread = true;
        float h = b.x - a.x;
        EXPECT_GT(h, 0.15f) << i;
        if (h <= 0.2f) {
          EXPECT_NEAR(o.position().x, a.x + h / 2, 1e-5) << i;
        }
      }
      EXPECT_TRUE(onTread) << "spike " << i;
    }
    if (k == "dog") {
      // 0.15 over a tread longer than 0.42, at least 0.21 from either end.
      bool onTread = false;
      for (size_t j = 1; j < points.size(); ++j) {
        Vec3 a = points[j - 1], b = points[j];
        if (a.y != b.y || std::fabs(o.position().y - 0.15f - a.y) > 1e-4f) continue;
        if (o.position().x < a.x || o.position().x > b.x) continue;
        onTread = true;
        EXPECT_GT(b.x - a.x, 0.42f) << i;
        EXPECT_GE(o.position().x, a.x + 0.21f - 1e-4f) << i;
        EXPECT_LE(o.position().x, b.x - 0.21f + 1e-4f) << i;
      }
      EXPECT_TRUE(onTread) << "dog " << i;
    }
  }
  for (const char* k : {"saw", "dog", "spike", "fist", "tap", "spider"}) EXPECT_GT(kinds[k], 0) << k;
}

TEST(LevelGenerator, AKindWithoutATemplatePlacesNothingAndSaysSoOnce) {
  const char* names[] = {"saw", "dog", "spike", "fist", "tap", "spider"};
  for (size_t k = 0; k < std::size(names); ++k) {
    const char* name = names[k];
    for (bool gone : {false, true}) {  // no template at all; a template that was destroyed
      SCOPED_TRACE(std::string(name) + (gone ? ", template gone" : ", no template"));
      LevelScene ls(1, 11);
      ls.gen->buildDistance = 150;
      ls.gen->obstacleChance = {100, 100};
      Obstacle* kinds[] = {&ls.gen->saw, &ls.gen->dog, &ls.gen->spike, &ls.gen->fist, &ls.gen->tap, &ls.gen->spider};
      Obstacle& missing = *kinds[k];
      if (gone) {
        for (auto& t : missing.obj) ls.scene.Destroy(t->gameObject());
      } else {
        missing.obj.clear();
      }
      Log::Clear();
      ls.scene.Load();
      ls.Run(400);
      std::map<std::string, int> placed;
      for (const auto& o : ls.gen->obstacles()) {
        std::string n = o->gameObject().name();
        ++placed[n.rfind("spider", 0) == 0 ? std::string("spider") : n];
      }
      EXPECT_EQ(placed[name], 0);
      for (const char* other : names) {
        if (other != name) {
          EXPECT_GT(placed[other], 0) << other << " is still placed";
        }
      }
      int lines = 0;
      for (const std::string& l : Log::Lines()) lines += l.find("no template") != std::string::npos;
      EXPECT_EQ(lines, 1) << "one line for the kind, not one per stair";
      EXPECT_TRUE(lines == 0 || Log::Contains(std::string("LevelGenerator: no template for ") + name + ", none placed"));
    }
  }
  Log::Clear();
}

TEST(LevelGenerator, WithoutABoxTheStartIsStillBuiltAndNothingIsSwitchedOff) {
  LevelScene ls(1);
  ls.gen->player = nullptr;
  ls.gen->coinChance = {100, 100};
  ls.scene.Load();
  ls.Run(20);
  EXPECT_EQ(ls.gen->levelPoints().size(), 18u) << "the start segment and its two batches";
  EXPECT_EQ(ls.ActiveCoins(), 4) << "every pooled coin lies on the stairs";
}

TEST(LevelGenerator, AFistsReachIsNeverNegativeAfterAShortTread) {
  // Treads of 0.1 to 0.3, none short, risers all tall enough for a fist: many fists punch across a
  // tread shorter than 0.15.
  LevelScene ls(1, 13);
  ls.gen->buildDistance = 150;
  ls.gen->obstacleChance = {100, 100};
  ls.gen->horizontalLength = {0.1f, 0.3f};
  ls.gen->verticalLength = {0.35f, 0.6f};
  ls.scene.Load();
  int checked = 0, shortTreads = 0;
  size_t seen = 0;
  for (int f = 0; f < 1500; ++f) {
    ls.Run(1);
    const auto& obs = ls.gen->obstacles();
    const bool oneNewFist = obs.size() == seen + 1 && obs.back()->gameObject().name() == "fist";
    seen = obs.size();
    if (!oneNewFist) continue;
    // The fist's riser, and the tread it punches across: the one before a rising riser, the one after a
    // falling one.
    const auto& p = ls.gen->levelPoints();
    const Vec3 at = obs.back()->position();
    for (size_t j = 2; j + 1 < p.size(); ++j) {
      if (p[j - 1].x != at.x || p[j].x != at.x) continue;
      const bool rising = p[j].y > p[j - 1].y;
      const float tread = rising ? p[j - 1].x - p[j - 2].x : p[j + 1].x - p[j].x;
      const float reach = ls.gen->lastPunchDistance();
      EXPECT_GE(reach, 0) << "fist at x " << at.x << " over a tread of " << tread;
      EXPECT_LE(reach, tread + 1e-5f);
      EXPECT_GE(reach, tread - 0.15f - 1e-5f);
      ++checked;
      shortTreads += tread < 0.15f;
      break;
    }
  }
  EXPECT_GT(checked, 30);
  EXPECT_GT(shortTreads, 10) << "the short-tread case came up";
}

TEST(LevelGenerator, StandingStillStopsBuildingAndWalkingTrimsOnePointPerFrame) {
  LevelScene ls(0, 2);
  ls.gen->buildDistance = 4;
  ls.scene.Load();
  ls.Run(60);
  const size_t settled = ls.gen->levelPoints().size();
  ls.Run(60);
  EXPECT_EQ(ls.gen->levelPoints().size(), settled) << "the last point is beyond the build distance";
  EXPECT_GT(ls.gen->levelPoints().back().x, 4);

  ls.gen->buildDistance = -1000;  // only trimming from here on
  // Points 0..6 lie more than 10 behind; point 7 (the foot of the fourth riser, x of point 8) just under.
  ls.player->transform().SetPosition({ls.gen->levelPoints()[8].x + 9.999f, 0, 0});
  size_t before = ls.gen->levelPoints().size();
  ls.Run(3);
  EXPECT_EQ(ls.gen->levelPoints().size(), before - 3);
  ls.Run(60);
  EXPECT_LE(ls.player->transform().position().x - ls.gen->levelPoints().front().x, 10);
  EXPECT_EQ(ls.gen->levelPoints().size(), before - 7) << "points at most 10 behind stay";
}

// The line and the collider take a copy of the points at every batch's end. A staircase longer than any
// before it (a longer build distance here; a run of short treads in play) must not make them allocate.
TEST(LevelGenerator, ALongerStaircaseThanEverBeforeAllocatesNothing) {
  LevelScene ls(0, 3);
  ls.gen->buildDistance = 3;
  ls.scene.Load();
  int f = 0;
  auto walk = [&](int frames) {
    for (int i = 0; i < frames; ++i, ++f) {
      ls.player->transform().SetPosition({f * 0.05f, 0, 0});
      ls.Run(1);
    }
  };
  walk(600);
  const size_t before = ls.gen->levelPoints().size();
  {
    test::AllocationCount probe;
    std::vector<int> v(3);
    volatile int sink = v[1];
    (void)sink;
    ASSERT_EQ(probe.count(), 1) << "the counter counts in this program";
  }
  ls.gen->buildDistance = 20;
  long allocations;
  {
    test::AllocationCount count;
    walk(600);
    allocations = count.count();
  }
  ASSERT_GT(ls.gen->levelPoints().size(), before + 20) << "the staircase grew well past its old length";
  EXPECT_GT(ls.line->positionCount(), static_cast<int>(before) + 20) << "the line took the longer staircase";
  EXPECT_GT(ls.col->points().size(), before + 20) << "so did the collider";
  EXPECT_EQ(allocations, 0);
}

TEST(LevelGenerator, BuildsAheadOfAWalkingBoxForever) {
  LevelScene ls(1, 4);
  ls.gen->obstacleChance = {20, 60};
  ls.gen->coinChance = {10, 40};
  const size_t fixtureObjects = ls.scene.objects().size();
  ls.scene.Load();
  for (int f = 0; f < 3000; ++f) {
    ls.player->transform().SetPosition({f * 0.05f, 0, 0});
    ls.Run(1);
    ASSERT_GT(ls.gen->levelPoints().back().x, f * 0.05f) << f;
  }
  EXPECT_LT(ls.gen->levelPoints().size(), 200u) << "trimmed behind the box";
  // Only the obstacles near the box are still there: about 40 stairs from 10 behind it to the build
  // distance ahead, while about 80 were made on the way.
  EXPECT_LT(ls.scene.objects().size() - fixtureObjects, 30u) << "passed obstacles are released";
  EXPECT_LE(ls.gen->obs_chance(), 60);
  EXPECT_GT(ls.gen->stairsBuilt(), 100);
}

TEST(LevelGenerator, RebuildStartsAFreshLevelWithNothingLeftOn) {
  LevelScene ls(1, 6);
  ls.gen->obstacleChance = {100, 100};
  ls.gen->coinChance = {50, 100};  // hardcore takes max: a coin on every stair
  ls.gen->buildDistance = 40;
  ls.gen->transform().SetPosition({-1, 0.5f, 0});
  ls.scene.Load();
  ls.Run(120);
  ASSERT_FALSE(ls.gen->obstacles().empty());
  ASSERT_GT(ls.ActiveCoins(), 0);
  ASSERT_GT(ls.gen->obs_chance(), 0);
  std::vector<Ref<Transform>> old = ls.gen->obstacles();

  GameManager::gameMode = 0;
  ls.gen->RebuildLevel();
  EXPECT_TRUE(ls.gen->classic());
  EXPECT_EQ(ls.gen->obs_chance(), 0);
  EXPECT_EQ(ls.gen->coins_chance(), 50) << "classic takes coinChance.min";
  EXPECT_EQ(ls.gen->levelPoints()[0], (Vec3{-1, 0.5f, 0}));
  EXPECT_EQ(ls.gen->levelPoints()[1], (Vec3{1, 0.5f, 0}));
  EXPECT_TRUE(ls.gen->obstacles().empty());
  for (auto& o : old) EXPECT_TRUE(!o || !o->gameObject().activeSelf());
  ls.Run(1);
  for (auto& o : old) EXPECT_FALSE(o) << "released at the end of the frame";
}

TEST(LevelGenerator, CoinPoolTakesTheFirstFreeCoinAndFreesPassedOnes) {
  LevelScene ls(0);
  ls.gen->buildDistance = -100;
  ls.scene.Load();
  ls.Run(1);
  ls.coins[0]->SetActive(true);
  ls.coins[2]->SetActive(true);
  EXPECT_EQ(ls.gen->GetCoin(), &ls.coins[1]->transform());
  ls.gen->PlaceCoint({3, 4, 0});
  EXPECT_TRUE(ls.coins[1]->activeSelf());
  EXPECT_EQ(ls.coins[1]->transform().position(), (Vec3{3, 4, 0}));
  ls.gen->PlaceCoint({0, 0, 0});  // coin 3
  EXPECT_EQ(ls.gen->GetCoin(), nullptr);
  ls.gen->PlaceCoint({9, 9, 0});  // none free: nothing moves
  for (auto* c : ls.coins) EXPECT_NE(c->transform().position(), (Vec3{9, 9, 0}));

  ls.player->transform().SetPosition({10, 0, 0});
  ls.coins[0]->transform().SetPosition({5, 0, 0});     // exactly 5 behind: stays
  ls.coins[1]->transform().SetPosition({4.99f, 0, 0}); // more than 5 behind: freed
  ls.gen->PoolPassedCoins();
  EXPECT_TRUE(ls.coins[0]->activeSelf());
  EXPECT_FALSE(ls.coins[1]->activeSelf());
  ls.gen->DisableCoins();
  EXPECT_EQ(ls.ActiveCoins(), 0);
}

TEST(LevelGenerator, SpidersTakeTheirTemplatesInTurnAcrossRebuildsAndSawsStartAtTheirFirstWaypoint) {
  LevelScene ls(1);
  ls.gen->buildDistance = -100;
  ls.scene.Load();
  ls.Run(1);
  ls.gen->PlaceSpider({1, 3, 0});
  ls.gen->PlaceSpider({2, 3, 0});
  ls.gen->RebuildLevel();
  ls.gen->PlaceSpider({3, 3, 0});
  ls.gen->PlaceSpider({4, 3, 0});
  ASSERT_EQ(ls.gen->obstacles().size(), 2u);
  EXPECT_EQ(ls.gen->obstacles()[0]->gameObject().name(), "spider2");
  EXPECT_EQ(ls.gen->obstacles()[1]->gameObject().name(), "spider0");
  EXPECT_EQ(ls.gen->spiderIndex(), 1);

  ls.gen->PlaceSaw({{5, 1, 0}, {5, 2, 0}, {6, 2, 0}});
  EXPECT_EQ(ls.gen->obstacles().back()->position(), (Vec3{5, 1, 0}));
  EXPECT_EQ(ls.gen->lastObsPos(), (Vec3{6, 2, 0}));
  EXPECT_EQ(ls.gen->lastObstacle(), &ls.gen->saw);
}

// Each saw gets the path it was placed on, its own: a later saw's path is another one.
TEST(LevelGenerator, EverySawTakesThePathItWasPlacedOn) {
  LevelScene ls(1);
  ls.gen->saw.obj[0]->gameObject().AddComponent<Saw>();
  const std::vector<Vec3> first{{5, 1, 0}, {5, 2, 0}, {6, 2, 0}};
  ls.gen->PlaceSaw(first);
  ls.gen->PlaceSaw({{7, 2, 0}, {8, 2, 0}});
  ASSERT_EQ(ls.gen->obstacles().size(), 2u);
  const Saw* a = ls.gen->obstacles()[0]->gameObject().GetComponent<Saw>();
  const Saw* b = ls.gen->obstacles()[1]->gameObject().GetComponent<Saw>();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->waypoints, first);
  EXPECT_EQ(b->waypoints, (std::vector<Vec3>{{7, 2, 0}, {8, 2, 0}}));
  EXPECT_TRUE(ls.gen->saw.obj[0]->gameObject().GetComponent<Saw>()->waypoints.empty()) << "the template keeps none";
}

}  // namespace
}  // namespace hm
