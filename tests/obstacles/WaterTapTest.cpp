// The water tap: its pool of drops, the swell and release, drops that meet the box or the stairs, the
// water overlay, and which taps are video taps. Taps are copies of the scene's own template, on the
// game's own box standing on a hand-made staircase.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../player/PlayerWorld.h"
#include "core/Core.h"
#include "fx/TapArt.h"
#include "obstacles/WaterDrop.h"
#include "obstacles/WaterEffect.h"
#include "obstacles/WaterTap.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UICanvas.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIImage.h"
#include "scene/ObstacleTemplates.h"
#include "services/AdsController.h"

namespace hm {
namespace {

using test::PlayerWorld;
using test::Staircase;

// A long floor at y 0 from x -3 to 2, then two steps: 0.3 up to a tread at 2..3, 0.45 up to 3..4.2.
std::vector<Vec2> Floor() { return Staircase({-3, 0}, 5, {{0.3f, 1.0f}, {0.45f, 1.2f}}); }
constexpr Vec2 kSpawn{0, 0.26f};

struct TapWorld : PlayerWorld {
  Obstacle record;
  GameObject* overlay = nullptr;

  TapWorld() : PlayerWorld(Floor(), kSpawn) {
    record = BuildTapTemplate(scene, GameTuning::Default());
    SettleHeadOut();
  }

  /// A copy of the tap template at `at` with the drip values given (set before its first frame).
  WaterTap& Place(Vec2 at, Length rate, Length speed) {
    GameObject& copy = scene.Instantiate(record.obj[0]->gameObject(), {at.x, at.y, 0});
    WaterTap& tap = *copy.GetComponent<WaterTap>();
    tap.dropRate = rate;
    tap.dropSpeed = speed;
    return tap;
  }
  void AddOverlay() {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<UICanvas>();
    BuildWaterOverlay(scene, canvas);
    overlay = scene.Find("WaterOverlay");
  }
};

GameObject& DropObj(WaterTap& tap, int i) { return tap.drops[static_cast<size_t>(i)]->gameObject(); }
WaterDrop& Drop(WaterTap& tap, int i) { return *DropObj(tap, i).GetComponent<WaterDrop>(); }
Rigidbody& Body(WaterTap& tap, int i) { return *DropObj(tap, i).GetComponent<Rigidbody>(); }
ParticleEffect& Splash(WaterTap& tap) { return *tap.gameObject().GetComponentInChildren<ParticleEffect>(); }
std::vector<bool> Active(WaterTap& tap) {
  std::vector<bool> on;
  for (size_t i = 0; i < tap.drops.size(); ++i) on.push_back(DropObj(tap, static_cast<int>(i)).activeSelf());
  return on;
}

/// A controller whose video readiness the test chooses; it has no offer to show.
struct ReadyAds : AdsController {
  bool ready = true;
  bool SpiderAdReady() const override { return ready; }
  void ExtraAd() override {}
};
struct AdsScope {
  ReadyAds ads;
  explicit AdsScope(bool ready) {
    ads.ready = ready;
    AdsController::instance = &ads;
  }
  ~AdsScope() { AdsController::instance = nullptr; }
};

TEST(WaterTap, TheTemplatesDropsBelongToEachCopyAndStartHiddenInThePool) {
  TapWorld w;
  WaterTap& tap = w.Place({-2, 2}, {5, 5}, {1, 1});
  ASSERT_EQ(tap.drops.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(DropObj(tap, i).transform().parent(), &tap.transform()) << "the copy's own drop, not the template's";
    EXPECT_EQ(Drop(tap, i).tap.get(), &tap);
    EXPECT_FALSE(DropObj(tap, i).activeSelf());
    EXPECT_EQ(DropObj(tap, i).transform().localScale(), (Vec3{0, 0, 0}));
    EXPECT_TRUE(Body(tap, i).isKinematic());
  }
  EXPECT_EQ(tap.spawner->gameObject().transform().parent(), &tap.transform());
}

TEST(WaterTap, DropsAreTakenInPoolOrderAndAFullPoolWaitsForAFreeDrop) {
  TapWorld w;
  WaterTap& tap = w.Place({-2, 2}, {100, 100}, {0.01f, 0.01f});  // no drop of its own for this test
  w.Frame(false);
  tap.MakeDrop();
  tap.MakeDrop();
  EXPECT_EQ(Active(tap), (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(tap.armed());
  EXPECT_EQ(DropObj(tap, 1).transform().position(), tap.spawner->position()) << "put at the spout";
  tap.MakeDrop();
  tap.NextDrop();
  tap.MakeDrop();  // every drop is in use: nothing happens and the tap stays armed
  EXPECT_EQ(Active(tap), (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(tap.armed());

  // Armed with no delay but nothing free: it waits, frame after frame.
  tap.SetUp(0, 0.01f);
  w.Frames(3, false);
  EXPECT_TRUE(tap.armed());
  // The last two go back to the pool: the earlier of them is taken in the next frame.
  DropObj(tap, 2).SetActive(false);
  DropObj(tap, 1).SetActive(false);
  w.Frame(false);
  EXPECT_EQ(Active(tap), (std::vector<bool>{true, true, false}));
  EXPECT_FALSE(tap.armed());
}

TEST(WaterTap, ADropSwellsAtTheTapsSpeedAndItsReleaseReArmsTheTapWhichThenWaitsItsRate) {
  TapWorld w;
  const float speed = 2.5f, rate = 0.5f;
  WaterTap& tap = w.Place({-2, 2.2f}, {rate, rate}, {speed, speed});
  w.Frame(false);
  EXPECT_FLOAT_EQ(tap.rate, rate);
  EXPECT_FLOAT_EQ(tap.delay(), rate) << "a placed tap waits its rate too";
  const float armedAt = tap.lastDropTime();
  ASSERT_TRUE(w.Until([&] { return DropObj(tap, 0).activeSelf(); }, 120));
  EXPECT_GT(Core::time(), armedAt + rate);
  EXPECT_LT(Core::time(), armedAt + rate + 0.05f);
  EXPECT_FALSE(tap.armed());

  const float startedAt = Core::time();
  float lastScale = 0;
  while (Body(tap, 0).isKinematic() && Core::time() < startedAt + 3) {
    w.Frame(false);
    const float s = DropObj(tap, 0).transform().localScale().x;
    if (Body(tap, 0).isKinematic()) {
      EXPECT_FALSE(tap.armed()) << "not before the release";
      EXPECT_GE(s, lastScale);
    }
    lastScale = s;
  }
  ASSERT_FALSE(Body(tap, 0).isKinematic()) << "released";
  EXPECT_TRUE(tap.armed()) << "re-armed at the release, not at the splash";
  const float swell = Core::time() - startedAt;
  EXPECT_NEAR(swell, std::sqrt(3.0f) / speed, 2.5f * PlayerWorld::kFrame);
  const float releasedAt = tap.lastDropTime();
  EXPECT_NEAR(releasedAt, Core::time(), 1e-4f);

  ASSERT_TRUE(w.Until([&] { return !tap.armed(); }, 120));
  EXPECT_GT(Core::time(), releasedAt + rate) << "the next drop waits the tap's rate after the release";
  EXPECT_LT(Core::time(), releasedAt + rate + 0.05f);
}

// A drop letting go drips: as loud as the box is near, and unheard beyond the tap's hearing distance.
TEST(WaterTap, ADropLettingGoDripsAsLoudAsTheBoxIsNear) {
  const struct {
    float hearing;
    bool heard;
  } cases[] = {{6, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hearing);
    TapWorld w;
    WaterTap& tap = w.Place({-2, 2.2f}, {0.5f, 0.5f}, {2.5f, 2.5f});
    tap.hearingDistance = c.hearing;
    ASSERT_NE(tap.source.get(), nullptr);
    ASSERT_NE(tap.dripSFX.clip, nullptr);
    w.Frame(false);
    const int before = tap.source->playCount();
    ASSERT_TRUE(w.Until([&] { return DropObj(tap, 0).activeSelf(); }, 120));
    ASSERT_TRUE(w.Until([&] { return !Body(tap, 0).isKinematic(); }, 240));
    EXPECT_EQ(tap.source->playCount(), before + (c.heard ? 1 : 0));
    if (!c.heard) continue;
    EXPECT_EQ(tap.source->clip, tap.dripSFX.clip);
    const float d = (w.player->Position() - tap.transform().position()).Length();
    EXPECT_NEAR(tap.source->volume, tap.dripSFX.volume * (1 - d / c.hearing), 1e-4f);
  }
}

TEST(WaterTap, ADropCaughtWhileHangingWetsTheBoxSplashesAndTheTapGoesOnAboutASecondLater) {
  TapWorld w;
  // The spout just over the box's top: the swelling drop meets the box before it is full.
  WaterTap& tap = w.Place({kSpawn.x, kSpawn.y + 0.25f + 0.06f}, {0, 0}, {1.0f, 1.0f});
  ASSERT_TRUE(w.Until([&] { return w.player->WaterHits() > 0; }, 120));
  const float caughtAt = Core::time();
  EXPECT_EQ(w.player->WaterHits(), 1);
  EXPECT_TRUE(w.head->hidden) << "the cat hides from the water";
  EXPECT_FALSE(DropObj(tap, 0).activeSelf()) << "back in the pool";
  EXPECT_EQ(DropObj(tap, 0).transform().localScale(), (Vec3{0, 0, 0}));
  EXPECT_TRUE(Body(tap, 0).isKinematic());
  EXPECT_GT(Splash(tap).liveCount(), 0) << "splashed";
  const Vec3 splashAt = Splash(tap).transform().position(), spout = tap.spawner->position();
  EXPECT_NEAR(splashAt.x, spout.x, 1e-4f);
  EXPECT_NEAR(splashAt.y, spout.y - 0.025f, 1e-4f);
  EXPECT_FALSE(tap.armed());

  // It never fell, so the tap is re-armed a second later and the next drop starts then.
  ASSERT_TRUE(w.Until([&] { return Active(tap) != std::vector<bool>{false, false, false}; }, 180));
  EXPECT_GE(Core::time(), caughtAt + 1.0f);
  EXPECT_LT(Core::time(), caughtAt + 1.05f);
  EXPECT_TRUE(DropObj(tap, 0).activeSelf()) << "the same drop again, the first free one";
}

TEST(WaterTap, DropsFallingOnTheStairsSplashThereAndLeaveTheBoxAlone) {
  // Over the floor, a low tread and a high one, from the lowest and highest hang the game uses, and
  // from higher still over a falling stair: every drop meets its tread, none slips through it.
  struct Case {
    float x, tread, height;
  } cases[] = {{-2.4f, 0, 1.75f}, {-1.3f, 0, 2.25f}, {2.5f, 0.3f, 2.25f}, {3.6f, 0.75f, 2.7f}, {-2.0f, 0, 3.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x " << c.x << " height " << c.height);
    TapWorld w;
    WaterTap& tap = w.Place({c.x, c.tread + c.height}, {0.1f, 0.4f}, {2.5f, 3.5f});
    Transform& splash = Splash(tap).transform();
    const Vec3 away{-50, -50, 0};
    splash.SetPosition(away);
    int splashes = 0, lost = 0;
    std::vector<bool> was = Active(tap);
    for (int f = 0; f < 60 * 12; ++f) {
      w.Frame(false);
      std::vector<bool> now = Active(tap);
      for (size_t i = 0; i < now.size(); ++i) {
        if (!was[i] || now[i]) continue;
        const Vec3 at = splash.position();
        if (at == away) {
          ++lost;
          continue;
        }
        ++splashes;
        EXPECT_NEAR(at.x, c.x, 0.02f);
        EXPECT_NEAR(at.y, c.tread, 0.03f) << "on the tread, not under it";
        splash.SetPosition(away);
      }
      was = now;
    }
    EXPECT_GE(splashes, 5);
    EXPECT_EQ(lost, 0) << "a drop went back to the pool without meeting the tread";
    EXPECT_EQ(w.player->WaterHits(), 0);
    EXPECT_FALSE(w.head->hidden);
  }
}

TEST(WaterTap, DropsSplashOnSolidsOnlyNotOnEachOtherOrOnAnotherObstaclesSensingZone) {
  TapWorld w;
  GameObject& zone = w.scene.CreateObject("Zone");
  zone.SetLayer(SceneLayers::Obstacle);
  zone.transform().SetPosition({-2, 1, 0});
  BoxCollider& sensor = zone.AddComponent<BoxCollider>();
  sensor.SetSize({1, 0.6f});
  sensor.SetTrigger(true);
  WaterTap& tap = w.Place({-2, 2.2f}, {0, 0}, {6, 6});
  w.Frame(false);
  tap.SetUp(0, 6);  // back to back: each drop starts right behind the one just let go
  Transform& splash = Splash(tap).transform();
  int splashes = 0;
  std::vector<bool> was = Active(tap);
  for (int f = 0; f < 60 * 4; ++f) {
    w.Frame(false);
    std::vector<bool> now = Active(tap);
    for (size_t i = 0; i < now.size(); ++i)
      if (was[i] && !now[i]) {
        ++splashes;
        EXPECT_NEAR(splash.position().y, 0, 0.2f) << "on the floor, not in the zone or at the spout";
      }
    was = now;
  }
  EXPECT_GE(splashes, 5);
}

TEST(WaterTap, ADropWithNothingBelowGoesBackToThePoolUnseenAndTheTapKeepsTrying) {
  TapWorld w;
  WaterTap& tap = w.Place({30, 2}, {0, 0}, {3, 3});  // past the end of the stairs
  ASSERT_TRUE(w.Until([&] { return DropObj(tap, 0).activeSelf(); }, 30));
  w.Frames(3, false);
  EXPECT_FALSE(DropObj(tap, 0).activeSelf());
  // Never released, so nothing else would re-arm the tap: it tries again a second later, every time.
  int starts = 0;
  bool was = false;
  for (int f = 0; f < 60 * 3 + 30; ++f) {
    w.Frame(false);
    const bool now = Active(tap) != std::vector<bool>{false, false, false};
    starts += now && !was ? 1 : 0;
    was = now;
  }
  EXPECT_EQ(starts, 3);
  EXPECT_EQ(Splash(tap).liveCount(), 0) << "unseen: no splash in mid-air";
}

TEST(WaterTap, FiveDropsInARowDrownTheBoxButAPauseLongerThanTheWaterQuietTimeDoesNot) {
  struct Case {
    float rate;  // seconds after each release
    bool drowns;
  } cases[] = {{0.2f, true}, {1.6f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    TapWorld w;
    w.Place({kSpawn.x, kSpawn.y + 2}, {c.rate, c.rate}, {3, 3});
    int most = 0;
    for (int f = 0; f < 60 * 14 && !w.gm->gameOver; ++f) {
      w.Frame(false);
      most = std::max(most, w.player->WaterHits());
    }
    EXPECT_EQ(w.gm->gameOver, c.drowns);
    EXPECT_EQ(w.player->dead, c.drowns);
    if (c.drowns) EXPECT_EQ(most, 5);
    else EXPECT_EQ(most, 1) << "each drop came after the count had dried off";
  }
}

// Under a drip just slower than the water's quiet time the count dries off between drops, so the box never
// drowns, and the cat looks out only in the last frame before the next drop hides it again. A finger held
// down hops the box in that moment: water never takes the hop away.
TEST(WaterTap, AHeldFingerHopsTheBoxOutFromUnderADripThatLetsTheCatLookOutOnlyForAMoment) {
  for (float rate : {0.92f, 0.94f, 0.96f, 1.0f, 1.2f}) {
    SCOPED_TRACE(rate);
    TapWorld w;
    w.Place({kSpawn.x, kSpawn.y + 2}, {rate, rate}, {3, 3});
    w.Wait(3);  // the first drops: the cat hides
    ASSERT_GT(w.player->WaterHits(), 0);
    bool out = false;
    for (int f = 0; f < 60 * 40 && !out && !w.gm->gameOver; ++f) {
      w.Frame(true);
      out = w.player->Position().x > kSpawn.x + 0.5f;
    }
    EXPECT_TRUE(out) << "the box hopped out from under the tap";
    EXPECT_FALSE(w.gm->gameOver);
  }
}

// A knock between drops (a fist beside the tap) gives control back for less than the cat's timeout each
// time. The time hidden must add up over the knocks, or the cat never looks out, no touch can hop, the
// water keeps drying off and the run never ends.
TEST(WaterTap, KnocksBetweenDropsCannotKeepTheCatHiddenForEver) {
  TapWorld w;
  w.Place({kSpawn.x, kSpawn.y + 2}, {1.7f, 1.7f}, {3, 3});
  w.Wait(3);  // the first drops: the cat hides
  ASSERT_GT(w.player->WaterHits(), 0);
  bool out = false;
  int knocks = 0;
  for (int f = 0; f < 60 * 60 && !out && !w.gm->gameOver; ++f) {
    if (f % 110 == 60 && w.player->canControl) {
      const Vec2 p = w.player->Position().xy();
      w.player->Hit(nullptr, p + Vec2{0.3f, 0}, Vec2{-0.3f, 0.3f}, 1.0f, 0);
      ++knocks;
    }
    w.Frame(true);
    out = w.player->Position().x > kSpawn.x + 0.5f;
  }
  EXPECT_GE(knocks, 2) << "knocked while hidden, more than once";
  EXPECT_TRUE(out || w.gm->gameOver) << "the box hopped out, or the water or the knocks ended the run";
}

TEST(WaterEffect, TheOverlayRisesAFifthPerDropAndFadesAtItsLastLevelOnceDry) {
  TapWorld w;
  w.AddOverlay();
  w.Frame(false);
  ASSERT_NE(WaterEffect::instance, nullptr);
  UIImage& image = *w.overlay->GetComponent<UIImage>();
  UIGroup& group = *w.overlay->GetComponent<UIGroup>();
  EXPECT_FLOAT_EQ(group.alpha, 0) << "hidden until the first drop";
  EXPECT_EQ(image.fillMethod, FillMethod::Vertical);
  EXPECT_EQ(image.fillOrigin, 0) << "from the bottom";
  for (int hits = 1; hits <= 3; ++hits) {
    w.player->WaterHit(false);
    w.Frame(false);
    EXPECT_FLOAT_EQ(group.alpha, 1);
    EXPECT_NEAR(image.fillAmount, 0.2f * static_cast<float>(hits), 1e-5f);
  }
  ASSERT_TRUE(w.Until([&] { return w.player->WaterHits() == 0; }, 200));
  const float from = Core::time(), fadeSpeed = WaterEffect::instance->fadeOutSpeed;
  w.Wait(0.5f);
  EXPECT_NEAR(group.alpha, 1 - fadeSpeed * (Core::time() - from), 2 * PlayerWorld::kFrame);
  EXPECT_NEAR(image.fillAmount, 0.6f, 1e-5f) << "it fades where it stands";
  w.Wait(1.0f);
  EXPECT_FLOAT_EQ(group.alpha, 0);
  EXPECT_NEAR(image.fillAmount, 0.6f, 1e-5f);
}

TEST(WaterEffect, FiveDropsFillTheScreenAndARestartHidesTheWaterAtOnce) {
  TapWorld w;
  w.AddOverlay();
  w.Frame(false);
  UIImage& image = *w.overlay->GetComponent<UIImage>();
  UIGroup& group = *w.overlay->GetComponent<UIGroup>();
  for (int i = 0; i < 5; ++i) w.player->WaterHit(false);
  w.Frame(false);
  EXPECT_NEAR(image.fillAmount, 1, 1e-5f);
  EXPECT_FLOAT_EQ(group.alpha, 1);
  w.gm->Restart();
  EXPECT_FLOAT_EQ(group.alpha, 0) << "the new run starts dry";
  w.Frame(false);
  EXPECT_FLOAT_EQ(group.alpha, 0);
}

TEST(WaterTap, NoVideoTapWithoutCountedGamesOrAReadyVideoAndTheChanceFollowsTheGamesUpToItsCap) {
  struct Case {
    int games;
    bool ready;
    float chance;
    bool someVideo;
  } cases[] = {{0, true, 0, false}, {7, true, 7, true}, {15, true, 15, true}, {60, true, 15, true}, {60, false, 15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.games << " games, ready " << c.ready);
    TapWorld w;
    AdsScope ads(c.ready);
    w.gm->gamesCount = c.games;
    std::vector<WaterTap*> taps;
    for (int i = 0; i < 300; ++i) taps.push_back(&w.Place({30.0f + static_cast<float>(i), 2}, {9, 9}, {1, 1}));
    w.Frame(false);
    int video = 0;
    for (WaterTap* t : taps) {
      EXPECT_FLOAT_EQ(t->videoTapChance, c.chance);
      const Sprite* shown = t->render->sprite;
      EXPECT_EQ(shown, t->videoTap ? &TapArt::VideoTap() : &TapArt::Tap());
      video += t->videoTap ? 1 : 0;
    }
    if (c.someVideo) {
      EXPECT_GT(video, 0);
      EXPECT_NEAR(video / 300.0, c.chance / 100.0, 0.05);
    } else {
      EXPECT_EQ(video, 0);
    }
  }
}

TEST(WaterTap, AVideoTapsDropsMarkTheBoxsWaterHitAsAVideoTaps) {
  // The fifth drop from a video tap offers the video instead of ending the run by the water timer.
  TapWorld w;
  AdsScope ads(true);
  w.gm->gamesCount = 100;
  WaterTap* video = nullptr;
  for (int i = 0; i < 60 && !video; ++i) {
    WaterTap& t = w.Place({kSpawn.x, kSpawn.y + 2}, {0.2f, 0.2f}, {3, 3});
    w.Frame(false);
    if (t.videoTap) video = &t;
    else t.gameObject().SetActive(false);
  }
  ASSERT_NE(video, nullptr);
  for (int f = 0; f < 60 * 10 && !w.player->dead; ++f) w.Frame(false);
  EXPECT_TRUE(w.player->dead);
  w.Wait(0.4f);
  EXPECT_FALSE(w.gm->gameOver) << "not by the water timer: the video's offer comes first";
}

}  // namespace
}  // namespace hm
