/*
 * Checks the helpers of Core against a live scene: starting sounds, reading the clocks with and
 * without the game speed, booleans kept in Prefs, and conversions of colours and points. Tests
 * that need a game manager or an audio source share one fixture, which builds and loads the scene
 * anew for each test. The conversion and key table tests do without it.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/Core.h"
#include "core/PrefKeys.h"
#include "flow/GameManager.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"

namespace hm {
namespace {

struct CoreFixture : ::testing::Test {
  Scene scene;
  GameManager* gm = nullptr;
  AudioSource* source = nullptr;
  // Something to hear in each: a play of an empty clip is not counted as a sound started.
  AudioClip clipA{"a", 1, 44100, std::vector<int16_t>(44100, 1000)}, clipB{"b", 1, 44100, std::vector<int16_t>(44100, 1000)},
      clipC{"c", 1, 44100, std::vector<int16_t>(44100, 1000)};
  // Both components exist before Load(), so they are loaded together with the scene.
  void SetUp() override {
    Prefs::Install(nullptr);
    gm = &scene.CreateObject("gm").AddComponent<GameManager>();
    source = &scene.CreateObject("sound").AddComponent<AudioSource>();
    scene.Load();
  }
  void TearDown() override { Prefs::Install(nullptr); }
};

// A pitch of 0 means "use the record's own": 1.3 stays 1.3, while a call with 0.5 overrides it.
// Volume comes from the record either way.
TEST_F(CoreFixture, PlaySoundTakesPitchFromTheCallUnlessItIsZero) {
  SFX sfx{&clipA, 0.4f, 1.3f};
  Core::PlaySound(*source, sfx, 0);
  EXPECT_EQ(source->clip, &clipA);
  EXPECT_FLOAT_EQ(source->volume, 0.4f);
  EXPECT_FLOAT_EQ(source->pitch, 1.3f);
  Core::PlaySound(*source, sfx, 0.5f);
  EXPECT_FLOAT_EQ(source->pitch, 0.5f);
  EXPECT_EQ(source->playCount(), 2);

  Core::PlaySound(*source, &clipB);
  EXPECT_EQ(source->clip, &clipB);
  EXPECT_FLOAT_EQ(source->volume, 0.4f) << "the clip overload keeps volume and pitch";
  EXPECT_FLOAT_EQ(source->pitch, 0.5f);
  EXPECT_TRUE(source->isPlaying());
}

TEST_F(CoreFixture, PlaySoundFromAListPicksEveryRecordAndOnlyThose) {
  std::vector<SFX> one{{&clipA, 0.9f, 1.1f}};
  for (int i = 0; i < 20; ++i) {
    Core::PlaySound(*source, one);
    ASSERT_EQ(source->clip, &clipA);
    ASSERT_FLOAT_EQ(source->pitch, 1.1f);
  }
  // Equal volume and pitch leave the clip as the only difference. With even odds, 200 draws would
  // miss one of three records with a chance of about 3 * (2/3)^200, practically nil.
  std::vector<SFX> three{{&clipA, 1, 1}, {&clipB, 1, 1}, {&clipC, 1, 1}};
  std::set<const AudioClip*> seen;
  for (int i = 0; i < 200; ++i) {
    Core::PlaySound(*source, three);
    seen.insert(source->clip);
  }
  EXPECT_EQ(seen, (std::set<const AudioClip*>{&clipA, &clipB, &clipC}));
}

TEST_F(CoreFixture, UnscaledClocksTakeTheGameSpeedOut) {
  gm->gameSpeed = 2;
  scene.Tick(Clock::kTickSeconds);  // the game manager writes the time scale during this tick
  scene.Tick(Clock::kTickSeconds);
  EXPECT_FLOAT_EQ(Core::deltaTime(), 2.0f / 60);
  EXPECT_FLOAT_EQ(Core::unscaledDeltaTime(), 1.0f / 60);
  EXPECT_FLOAT_EQ(Core::globalDeltaTime(), 1.0f / 60);
  // The first tick still runs at scale 1 and the second at 2, so time() is 1/60 + 2/60.
  // unscaledTime() divides that whole sum by the present speed, giving 1.5/60, while globalTime()
  // counts the two real ticks.
  EXPECT_FLOAT_EQ(Core::time(), 3.0f / 60);
  EXPECT_FLOAT_EQ(Core::unscaledTime(), 1.5f / 60);
  EXPECT_FLOAT_EQ(Core::globalTime(), 2.0f / 60);
}

TEST_F(CoreFixture, BooleansAreTrueOnlyForExactlyOne) {
  struct Case {
    bool store;
    int value;
    bool want;
  } cases[] = {{false, 0, false}, {true, 1, true}, {true, 0, false}, {true, 2, false}, {true, -1, false}};
  for (const Case& c : cases) {
    Prefs::Install(nullptr);
    if (c.store) Prefs::Current().SetInt(PrefKeys::shadow, c.value);
    EXPECT_EQ(Core::GetBool(PrefKeys::shadow), c.want) << c.value;
  }
  Core::SetBool("flag", true);
  EXPECT_EQ(Prefs::Current().GetInt("flag"), 1);
  // False is stored as 0 and the key stays; it is not removed.
  Core::SetBool("flag", false);
  EXPECT_EQ(Prefs::Current().GetInt("flag"), 0);
  EXPECT_TRUE(Prefs::Current().HasKey("flag"));
}

TEST(CoreConversions, ColoursAndPoints) {
  // Alpha is not inverted: 0.5 goes in and 1 comes out.
  Rgba inv = Core::Invert({0.2f, 0.4f, 1, 0.5f});
  EXPECT_FLOAT_EQ(inv.r, 0.8f);
  EXPECT_FLOAT_EQ(inv.g, 0.6f);
  EXPECT_FLOAT_EQ(inv.b, 0);
  EXPECT_FLOAT_EQ(inv.a, 1);
  Rgba c{0.1f, 0.7f, 0.3f, 0.25f};
  auto arr = Core::ToArray(c);
  EXPECT_EQ(Core::FromArray(arr), c);

  std::vector<Vec3> pts{{1, 2, 3}, {-4, 5, 9}};
  // Starts longer than the input to show that the call resizes it to two points; z is dropped.
  std::vector<Vec2> out(10);
  Core::toVector2Array(pts, out);
  EXPECT_EQ(out, (std::vector<Vec2>{{1, 2}, {-4, 5}}));

  Scene scene;
  GameObject& origin = scene.CreateObject("origin");
  std::span<Vec2> same = Core::ToLocalSpace(out, origin.transform());
  EXPECT_EQ(same.data(), out.data()) << "converted in place";
  EXPECT_EQ(out, (std::vector<Vec2>{{1, 2}, {-4, 5}}));
  origin.transform().SetPosition({1, 1, 0});
  origin.transform().SetLocalRotation(90);
  // (1, 2) less the origin (1, 1) is (0, 1); undoing the 90 degree turn gives (1, 0).
  Core::ToLocalSpace(out, origin.transform());
  EXPECT_NEAR(out[0].x, 1, 1e-5);
  EXPECT_NEAR(out[0].y, 0, 1e-5);
}

// Compared as a set, so the table's order is free.
TEST(PrefKeys, TheTableHoldsTenDistinctKeys) {
  std::set<std::string_view> keys;
  for (auto& e : PrefKeys::kAll) keys.insert(e.key);
  EXPECT_EQ(keys, (std::set<std::string_view>{"best1", "best2", "mode", "hardmode", "coins", "music", "shadow", "day1",
                                              "day2", "dayof"}));
}

}  // namespace
}  // namespace hm
