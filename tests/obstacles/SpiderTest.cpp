// The spider: its stops, the pounce at a box below its hole, the catch and the lift, the meal and how
// the run ends, the video spider, the thread, the sorting pairs and the hole's masks, and the rift.
// Spiders are copies of the scene's own templates hanging over the game's own box.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "../player/PlayerWorld.h"
#include "obstacles/Spider.h"
#include "obstacles/SpiderTrigger.h"
#include "obstacles/SpiderVisuals.h"
#include "obstacles/SpiderWeb.h"
#include "obstacles/TriggerEvent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/DistanceJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/PolylineRenderer.h"
#include "platform/render/SpriteMask.h"
#include "platform/render/SpriteRenderer.h"
#include "scene/ObstacleTemplates.h"
#include "services/AdsController.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

constexpr Vec3 kAnchor{4, 2.6f, 0};  // over a floor at y 0: the lowest stop is 2.15 below
constexpr Vec2 kUnder{4, 0.26f};      // the box standing below it, inside its trigger
constexpr Vec2 kAside{0.6f, 0.26f};   // the box standing well away
constexpr float kTop = 0.25f;

GameObject* Child(GameObject& o, std::string_view name) {
  if (o.name() == name) return &o;
  for (Transform* c : o.transform().children())
    if (GameObject* found = Child(c->gameObject(), name)) return found;
  return nullptr;
}

/// A rewarded-video side whose readiness the test sets, counting the offers it is asked for.
struct TestAds : AdsController {
  bool ready = true;
  int extraAds = 0;
  TestAds() { instance = this; }
  ~TestAds() override { instance = nullptr; }
  bool SpiderAdReady() const override { return ready; }
  void ExtraAd() override { ++extraAds; }
};

struct SpiderWorld : PlayerWorld {
  Obstacle templates;

  explicit SpiderWorld(std::vector<Vec2> stairs = Staircase({-1, 0}, 12, {}), Vec2 spawn = kAside)
      : PlayerWorld(std::move(stairs), spawn, {}, false) {
    GameManager::spriteIndex = 5;
    templates = BuildSpiderTemplates(scene, GameTuning::Default());
    scene.Load();
  }

  /// A copy of template `index` at `at`, with the tuning a test needs set before it starts.
  Spider& Place(Vec3 at = kAnchor, int index = 0) {
    GameObject& copy = scene.Instantiate(templates.obj[static_cast<size_t>(index)]->gameObject(), at);
    Spider& s = *copy.GetComponent<Spider>();
    s.pointsCount = {0, 0};  // stops: the top and the bottom only
    s.stopTime = {3, 3};     // long pauses, so a stop can be waited for
    s.speed = {4, 4};
    s.liftSpeed = {3, 3};
    s.dialogueChance = 0;
    return s;
  }
  SpiderTrigger& TriggerOf(Spider& s) { return *Child(s.gameObject(), "Trigger")->GetComponent<SpiderTrigger>(); }
  SpriteMask& BoxMaskOf(Spider& s) { return *Child(s.gameObject(), "BoxMask")->GetComponent<SpriteMask>(); }
  bool Held(Spider& s) { return player->Spider() == s.spiderT.get(); }

  /// Waits until the spider pauses at a stop well out of its hole.
  bool WaitOut(Spider& s) {
    return Until(
        [&] {
          return s.initialized() && s.joint->distance() == s.targetDistance() &&
                 s.spiderT->position().y < s.crackStart->position().y - 0.5f;
        },
        60 * 40);
  }
  /// The box onto the floor below the waiting spider, then until it is held.
  bool CatchBelow(Spider& s) {
    if (!WaitOut(s)) return false;
    player->Respawn({kUnder.x, kUnder.y, 0}, false);
    return Until([&] { return Held(s); }, 90);
  }
};

TEST(Spider, StopsAreTheTopTheBottomAndARandomCountDrawnWithTheUpperBoundExcluded) {
  struct Case {
    MinMax range;
    std::set<int> counts;  // every count the draws must give, and no other
  } cases[] = {{{2, 5}, {2, 3, 4}}, {{3, 3}, {3}}, {{0, 1}, {0}}, {{1, 3}, {1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "[" << c.range.min << ", " << c.range.max << ")");
    SpiderWorld w;
    std::vector<Spider*> spiders;
    for (int i = 0; i < 24; ++i) {
      Spider& s = w.Place({-0.5f + 0.45f * static_cast<float>(i), 2.6f, 0}, i % 2);
      s.pointsCount = c.range;
      spiders.push_back(&s);
    }
    w.Wait(1.6f);
    std::set<int> seen;
    for (Spider* s : spiders) {
      ASSERT_TRUE(s->initialized());
      seen.insert(s->count());
      const float bottom = s->groundDistance() - s->groundOffset;
      EXPECT_NEAR(s->groundDistance(), 2.5f, 0.01f) << "from the anchor to the floor, less the probe's radius";
      ASSERT_EQ(s->points().size(), static_cast<size_t>(2 + s->count()));
      EXPECT_EQ(s->points()[0], kTop);
      EXPECT_EQ(s->points()[1], bottom);
      for (size_t i = 2; i < s->points().size(); ++i) {
        EXPECT_GE(s->points()[i], kTop);
        EXPECT_LE(s->points()[i], bottom);
      }
    }
    EXPECT_EQ(seen, c.counts);
  }
}

TEST(Spider, PouncesOnlyWhenOutOfItsHoleWithTheBoxBelowTheCrack) {
  struct Case {
    const char* name;
    bool out;       // waits at its lowest stop; else it never leaves the top of its thread
    Vec2 box;       // where the box stands when the spider is asked to pounce
    bool pounces;
  } cases[] = {{"out, box below", true, kAside, true},
               {"in its hole", false, kAside, false},
               {"out, box on a ledge above the crack", true, {0.6f, 2.36f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpiderWorld w;
    w.AddEdge({{-1, 2.1f}, {1.5f, 2.1f}});
    Spider& s = w.Place();
    if (!c.out) s.speed = {0, 0};
    if (c.out) ASSERT_TRUE(w.WaitOut(s));
    else w.Wait(3);
    EXPECT_EQ(s.spiderT->position().y <= s.crackStart->position().y, c.out);
    w.player->Respawn({c.box.x, c.box.y, 0}, false);
    w.Frames(30, false);
    s.Attack();
    EXPECT_EQ(s.canAttack(), c.pounces);
    EXPECT_EQ(s.attacking(), c.pounces);
  }
}

TEST(Spider, TheTriggerSetsItOffOncePerVisitAndNotWhileTheMenuIsUp) {
  // In its hole the spider refuses; the visit is used up all the same, until the box leaves.
  {
    SpiderWorld w;
    Spider& s = w.Place();
    s.speed = {0, 0};
    SpiderTrigger& t = w.TriggerOf(s);
    w.Wait(2);
    w.player->Respawn({kUnder.x, kUnder.y, 0}, false);
    w.Frames(10, false);
    EXPECT_FALSE(t.canAttack) << "the box stayed in the trigger";
    EXPECT_FALSE(s.attacking());
    w.player->Respawn({kAside.x, kAside.y, 0}, false);
    w.Frames(10, false);
    EXPECT_TRUE(t.canAttack) << "re-armed when the box left";
    w.player->Respawn({kUnder.x, kUnder.y, 0}, false);
    w.Frames(10, false);
    EXPECT_FALSE(t.canAttack) << "and used again by the next visit";
  }
  // With the menu up the box in the trigger does nothing, and the visit is kept for later.
  {
    SpiderWorld w;
    Spider& s = w.Place();
    SpiderTrigger& t = w.TriggerOf(s);
    ASSERT_TRUE(w.WaitOut(s));
    w.gm->menu = true;
    w.player->Respawn({kUnder.x, kUnder.y, 0}, false);
    w.Frames(30, false);
    EXPECT_TRUE(t.canAttack);
    EXPECT_FALSE(s.attacking());
    EXPECT_FALSE(w.Held(s));
    w.gm->menu = false;
    EXPECT_TRUE(w.Until([&] { return w.Held(s); }, 60)) << "the menu gone, the stay sets it off";
  }
}

TEST(Spider, ABoxItHoldsDoesNotSetItOffAgainUntilItLeavesAndComesBack) {
  SpiderWorld w;
  Spider& s = w.Place();
  SpiderTrigger& t = w.TriggerOf(s);
  ASSERT_TRUE(w.CatchBelow(s));
  // Held, a trigger armed again (a swing out of it and back) does not set it off a second time.
  t.canAttack = true;
  w.Frames(3, false);
  EXPECT_FALSE(s.attacking());
  EXPECT_TRUE(t.canAttack);
  t.canAttack = false;
  // Knocked free while still in the trigger: no second pounce during this visit.
  w.player->Hit(nullptr, w.pos() + Vec2{0, 0.3f}, 0.01f, 0, 0);
  ASSERT_FALSE(w.Held(s));
  w.Frames(20, false);
  EXPECT_FALSE(s.attacking());
  EXPECT_FALSE(w.Held(s));
  EXPECT_FALSE(t.canAttack);
  w.player->Respawn({kAside.x, kAside.y, 0}, false);
  w.Frames(5, false);
  EXPECT_TRUE(t.canAttack);
}

TEST(Spider, CatchesTheBoxAndLiftsItEachStopHigherUntilTheTop) {
  SpiderWorld w;
  Spider& s = w.Place();
  s.pointsCount = {8, 9};  // many stops, most of them below wherever the box is
  ASSERT_TRUE(w.CatchBelow(s));
  EXPECT_FALSE(s.attacking());
  EXPECT_FALSE(s.spiderBody->isKinematic()) << "back on its thread";
  EXPECT_FALSE(w.player->canControl);
  EXPECT_TRUE(w.kinematic());
  s.stopTime = {0.1f, 0.1f};
  std::vector<float> stops{s.targetDistance()};
  ASSERT_TRUE(w.Until(
      [&] {
        if (s.targetDistance() != stops.back()) stops.push_back(s.targetDistance());
        return s.playerDead();
      },
      60 * 30));
  ASSERT_GE(stops.size(), 2u);
  for (size_t i = 2; i < stops.size(); ++i) EXPECT_LT(stops[i], stops[i - 1]) << "stop " << i;
  EXPECT_EQ(stops.back(), kTop);
  EXPECT_TRUE(w.Held(s));
  EXPECT_NEAR(s.spiderT->position().y, kAnchor.y - kTop, 0.02f);
  EXPECT_EQ(w.pos(), s.spiderT->position().xy()) << "the box goes where the spider goes";
}

TEST(Spider, TheThreadThatHoldsTheBoxNeverCarriesItAwayFromTheAnchorOrIntoTheStairs) {
  // The spider waits at its lowest stop, 2.15 below its anchor (the stairs stay clear of the ground probe
  // under it). It flies at the box inside its trigger, to one side: from the catch on neither the thread
  // nor the swing back under the hole may carry the box further from the anchor, lower than where it
  // was caught, or into a step.
  struct Case {
    const char* name;
    std::vector<Vec2> step;  // besides the floor at y 0
    Vec2 box;                // where the box stands when the spider goes for it
  } cases[] = {{"on a ledge to the right, above the lowest stop", {{4.2f, 1}, {6, 1}}, {4.5f, 1.26f}},
               {"on a ledge to the left, above the lowest stop", {{2, 1}, {3.8f, 1}}, {3.5f, 1.26f}},
               // Held under the hole at the length it was caught the box would stand in this step.
               {"on the floor beside a step under the hole", {{4.15f, 0}, {4.15f, 0.4f}, {6, 0.4f}}, {3.7f, 0.26f}},
               // Clear of a box hanging straight under the hole, not of one swinging past it.
               {"on the floor, a step just past the hole", {{4.27f, 0}, {4.27f, 0.3f}, {6, 0.3f}}, {3.55f, 0.26f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpiderWorld w;
    w.AddEdge(c.step);
    Spider& s = w.Place();
    s.liftSpeed = {0.35f, 0.35f};  // the slowest lift: the swing plays out before the box is raised
    ASSERT_TRUE(w.WaitOut(s));
    ASSERT_NEAR(s.joint->distance(), 2.15f, 0.01f) << "waiting at its lowest stop";
    w.player->Respawn({c.box.x, c.box.y, 0}, false);
    ASSERT_TRUE(w.Until([&] { return w.Held(s); }, 90));
    const Vec2 anchor = kAnchor.xy();
    const float caughtAt = Distance(w.pos(), anchor);
    const float caughtY = w.pos().y;
    float farthest = 0, lowest = caughtY, deepest = 0;
    for (int i = 0; i < 180 && w.Held(s); ++i) {
      w.Frame(false);
      farthest = std::max(farthest, Distance(w.pos(), anchor));
      lowest = std::min(lowest, w.pos().y);
      // How far the box's bottom lies below the top of a step that reaches in under it.
      for (size_t k = 1; k < c.step.size(); ++k) {
        const Vec2 p = c.step[k - 1], q = c.step[k];
        if (p.y != q.y || w.pos().x + 0.25f <= p.x || w.pos().x - 0.25f >= q.x) continue;
        deepest = std::max(deepest, p.y - (w.pos().y - 0.25f));
      }
    }
    EXPECT_LE(farthest, caughtAt + 0.01f) << "flung out along the thread";
    EXPECT_GE(lowest, caughtY - 0.01f) << "let down";
    EXPECT_LE(deepest, 0.01f) << "carried into a step";
  }
}

TEST(Spider, TheEatenBoxEndsTheRunAfterOneSecondOrTwoWithTheEatBubbleAndOnlyOnce) {
  struct Case {
    float eatChance;  // the chance once the box is nearly at the top
    bool bubble;
    int frames;       // from the meal to the end of the run
  } cases[] = {{0, false, 60}, {100, true, 120}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eatChance);
    SpiderWorld w;
    Spider& s = w.Place();
    ASSERT_TRUE(w.CatchBelow(s));
    s.stopTime = {0.1f, 0.1f};
    ASSERT_TRUE(w.Until([&] { return s.targetDistance() == kTop || s.playerDead(); }, 60 * 30));
    ASSERT_FALSE(s.playerDead());
    ASSERT_FALSE(s.drawDialogue()) << "no bubble while lifting";
    s.dialogueChance = c.eatChance;
    ASSERT_TRUE(w.Until([&] { return s.playerDead(); }, 60 * 5));
    EXPECT_EQ(s.eatDialogue->activeSelf(), c.bubble);
    int frames = 0;
    while (!w.gm->gameOver && frames < 300) w.Frame(false), ++frames;
    EXPECT_NEAR(frames, c.frames, 3);
    EXPECT_TRUE(w.gm->menu) << "no video ready: the menu follows";
    // Once: nothing ends the run again while the spider sits on its meal.
    w.gm->gameOver = false;
    w.gm->menu = false;
    w.Wait(3);
    EXPECT_FALSE(w.gm->gameOver);
    EXPECT_NEAR(s.spiderT->position().y, kAnchor.y - kTop, 0.02f) << "stopped for good";
  }
}

TEST(Spider, AVideoSpiderNeedsGamesCountedAndAReadyVideoAndOffersItsAdInsteadOfTheEnd) {
  struct Case {
    const char* name;
    int games;
    float adChance;
    int ads;  // 0 none, 1 not ready, 2 ready
    float chance;
    bool video;
  } cases[] = {{"no games yet", 0, 100, 2, 0, false},
               {"games, no video ready", 100, 100, 1, 100, false},
               {"games, no ad service", 100, 100, 0, 100, false},
               {"games and a ready video", 100, 100, 2, 100, true},
               {"7 games under a cap of 15", 7, 15, 0, 7, false},
               {"40 games over a cap of 15", 40, 15, 0, 15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpiderWorld w;
    std::optional<TestAds> ads;
    if (c.ads) ads.emplace().ready = c.ads == 2;
    w.gm->gamesCount = c.games;
    Spider& s = w.Place();
    s.adChance = c.adChance;
    w.Wait(1.6f);
    ASSERT_TRUE(s.initialized());
    EXPECT_EQ(s.videoSpiderChance(), c.chance);
    EXPECT_EQ(s.videoSpider(), c.video);
    EXPECT_EQ(s.adIcon->enabled(), c.video);
    if (!c.video) continue;
    ASSERT_TRUE(w.CatchBelow(s));
    s.stopTime = {0.1f, 0.1f};
    ASSERT_TRUE(w.Until([&] { return s.playerDead(); }, 60 * 30));
    w.Wait(2.5f);
    EXPECT_EQ(ads->extraAds, 1);
    EXPECT_FALSE(w.gm->gameOver) << "the ad, not the game manager, follows a video spider's meal";
  }
}

TEST(Spider, TheThreadVanishesWhileTheSpiderIsAtOrAboveItsAnchor) {
  struct Case {
    float dy;  // the spider's body below (-) or above the anchor
    bool drawn;
  } cases[] = {{-0.6f, true}, {-0.11f, true}, {-0.1f, false}, {0, false}, {0.3f, false}};
  SpiderWorld w;
  Spider& s = w.Place();
  PolylineRenderer& line = *s.gameObject().GetComponent<PolylineRenderer>();
  const Vec3 bot = s.gameObject().GetComponent<SpiderWeb>()->botOffset;
  ASSERT_EQ(bot.y, 0.1f) << "the thread ends on the spider's back";
  s.spiderBody->SetKinematic(true);  // held where the test puts it (the thread has not started yet)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    s.spiderT->SetPosition(kAnchor + Vec3{0.05f, c.dy, 0});
    w.Frame(false);
    ASSERT_EQ(line.positionCount(), 2);
    EXPECT_EQ(line.positions()[0], kAnchor);
    if (c.drawn)
      EXPECT_EQ(line.positions()[1], s.spiderT->position() + bot);
    else
      EXPECT_EQ(line.positions()[1], line.positions()[0]);
  }
}

TEST(Spider, EachSpiderTakesItsOwnPairOfSortingOrdersAndItsHoleHidesOnlyItself) {
  SpiderWorld w;
  std::vector<Spider*> spiders;
  for (int i = 0; i < 3; ++i) spiders.push_back(&w.Place({2.0f + 2.5f * static_cast<float>(i), 2.6f, 0}, i % 2));
  w.Frame(false);
  EXPECT_EQ(GameManager::spriteIndex, 11);
  for (size_t i = 0; i < spiders.size(); ++i) {
    SCOPED_TRACE(i);
    const SpiderVisuals& v = *spiders[i]->spiderT->gameObject().GetComponent<SpiderVisuals>();
    const int order = 5 + 2 * static_cast<int>(i);
    EXPECT_EQ(v.render->sortingOrder, order);
    EXPECT_EQ(v.mask->frontSortingOrder, order);
    EXPECT_EQ(v.mask->backSortingOrder, order - 1);
    for (size_t j = 0; j < spiders.size(); ++j) {
      const int other = spiders[j]->spiderT->gameObject().GetComponent<SpiderVisuals>()->render->sortingOrder;
      EXPECT_EQ(v.mask->Affects(other), i == j);
    }
  }
  w.gm->Restart();
  EXPECT_EQ(GameManager::spriteIndex, 5) << "a new run starts the pairs again";
}

TEST(Spider, WhileItHoldsTheBoxTheHoleHidesTheBoxAndTheHeadAndOnlyThen) {
  SpiderWorld w;
  Spider& s = w.Place();
  SpriteMask& boxMask = w.BoxMaskOf(s);
  w.Frames(5, false);
  std::vector<SpriteRenderer*> sprites;
  for (auto& r : PlayerMask::instance->playerSprites) sprites.push_back(r.get());
  sprites.push_back(w.headAnim->gameObject().GetComponent<SpriteRenderer>());
  EXPECT_FALSE(boxMask.enabled());
  ASSERT_TRUE(w.CatchBelow(s));
  w.Frame(false);
  EXPECT_TRUE(boxMask.enabled());
  for (SpriteRenderer* r : sprites) {
    EXPECT_EQ(r->maskInteraction, MaskInteraction::VisibleOutsideMask);
    EXPECT_TRUE(boxMask.Affects(r->sortingOrder)) << "order " << r->sortingOrder;
  }
  EXPECT_NEAR(boxMask.transform().position().y - s.crackStart->position().y, 0.52f, 1e-5f)
      << "the mask is the opening, which ends at the crack";
  w.player->Hit(nullptr, w.pos() + Vec2{0, 0.3f}, 0.01f, 0, 0);
  w.Frame(false);
  EXPECT_FALSE(boxMask.enabled()) << "a box knocked free is drawn whole again";
}

TEST(Spider, ABoxInTheRiftIsNeitherNoticedNorCaught) {
  // Treads at 0.5 on both sides of a crack 0.2 wide at x in [2, 2.2]; the spider comes once the box is in.
  SpiderWorld w({{-1, 0.5f}, {2, 0.5f}, {2, 0.2f}, {2.2f, 0.2f}, {2.2f, 0.5f}, {8, 0.5f}}, {0.6f, 0.76f});
  w.SettleHeadOut();
  w.player->Respawn({1.65f, 1.06f, 0}, false);
  ASSERT_TRUE(w.Until([&] { return w.player->InRift(); }, 120));
  Spider& s = w.Place({2.0f, 3.1f, 0});
  ASSERT_TRUE(w.WaitOut(s));
  s.stopTime = {30, 30};
  SpiderTrigger& t = w.TriggerOf(s);
  t.canAttack = true;  // armed, as for a box arriving from outside
  w.Wait(1);
  EXPECT_FALSE(s.attacking()) << "in the rift the trigger does not meet the box";
  EXPECT_TRUE(t.canAttack);
  s.Attack();  // sent at it all the same: the box refuses the catch
  ASSERT_TRUE(s.attacking());
  ASSERT_TRUE(w.Until([&] { return !s.attacking(); }, 120));
  w.Frames(5, false);
  EXPECT_FALSE(w.Held(s));
  EXPECT_TRUE(w.player->InRift());
  EXPECT_TRUE(w.player->canControl);
  EXPECT_FALSE(s.spiderBody->isKinematic());
}

// Listeners for the relay: counts what it was told.
struct Tally : Behaviour<Tally> {
  int enters = 0, stays = 0, exits = 0;
  void Enter() { ++enters; }
  void Stay() { ++stays; }
  void Exit() { ++exits; }
};

TEST(TriggerEvent, RelaysEnterStayAndExitToTheListenersOfItsOwnCopy) {
  SpiderWorld w;
  GameObject& tmpl = w.scene.CreateObject("Relay", &w.scene.TemplateRoot());
  tmpl.AddComponent<BoxCollider>().SetSize({1, 1});
  tmpl.GetComponent<BoxCollider>()->SetTrigger(true);
  Tally& tmplTally = tmpl.AddComponent<Tally>();
  GameObject& other = w.scene.CreateObject("Other", &tmpl);
  Tally& tmplOther = other.AddComponent<Tally>();
  TriggerEvent& ev = tmpl.AddComponent<TriggerEvent>();
  ev.OnEnter = {TriggerEvent::Call<Tally, &Tally::Enter>(tmplTally), TriggerEvent::Call<Tally, &Tally::Enter>(tmplOther)};
  ev.OnStay = {TriggerEvent::Call<Tally, &Tally::Stay>(tmplTally)};
  ev.OnExit = {TriggerEvent::Call<Tally, &Tally::Exit>(tmplOther)};

  GameObject& copy = w.scene.Instantiate(tmpl, {4, 0.5f, 0});
  Tally& tally = *copy.GetComponent<Tally>();
  Tally& otherTally = *copy.transform().GetChild(0)->gameObject().GetComponent<Tally>();
  w.Frames(5, false);
  EXPECT_EQ(tally.enters + tally.stays + otherTally.exits, 0) << "nothing in it yet";
  w.player->Respawn({kUnder.x, kUnder.y, 0}, false);
  const double before = w.fixedTime();
  w.Frames(10, false);
  const int steps = w.StepsOf(before);
  EXPECT_EQ(tally.enters, 1);
  EXPECT_EQ(otherTally.enters, 1) << "every listener of the list";
  EXPECT_EQ(tally.stays, steps - 1) << "once a physics step while it stays, after the step it entered";
  EXPECT_EQ(otherTally.exits, 0);
  w.player->Respawn({kAside.x, kAside.y, 0}, false);
  w.Frames(5, false);
  EXPECT_EQ(otherTally.exits, 1);
  EXPECT_EQ(tmplTally.enters + tmplTally.stays + tmplOther.enters + tmplOther.exits, 0)
      << "the copy calls its own components, never the template's";
}

}  // namespace
}  // namespace hm
