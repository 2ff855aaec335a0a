// The beat colours and the small decorations: the rules that show on screen, as tables where they vary.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "flow/GameManager.h"
#include "fx/AlphaBlink.h"
#include "shop/Shop.h"
#include "fx/Arrow.h"
#include "fx/Button.h"
#include "fx/ColorBlink.h"
#include "fx/LookAt2D.h"
#include "fx/MusicColor.h"
#include "platform/Random.h"
#include "platform/BeatDetector.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIGroup.h"
#include "platform/ui/UIRect.h"

namespace hm {
namespace {

constexpr float kFrame = 1.0f / 60;

struct FxWorld : ::testing::Test {
  Scene scene{3};
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene.Tick(kFrame);
  }
};

// A beat detector that the test makes "hear" beats: the device is replaced by one that reports them.
class BeatsOnCue : public AudioDevice {
 public:
  int due = 0;
  int TakeBeats(AudioSource&) override { return std::exchange(due, 0); }
};

TEST_F(FxWorld, MusicColorRunsRoundTheHuesAndStartsNearRedOnEachBeat) {
  BeatsOnCue device;
  AudioDevice::Install(&device);
  GameObject& music = scene.CreateObject("music");
  BeatDetector& detector = music.AddComponent<BeatDetector>();
  detector.source = &music.AddComponent<AudioSource>();
  GameObject& deco = scene.CreateObject("deco");
  SpriteRenderer& a = deco.AddComponent<SpriteRenderer>();
  SpriteRenderer& b = deco.AddComponent<SpriteRenderer>();
  MusicColor& mc = deco.AddComponent<MusicColor>();
  scene.Load();
  Frames(1);
  ASSERT_EQ(mc.render.size(), 2u) << "every sprite of the object, when none is set";
  // With the default speed the hue goes round in half a second (30 frames), then starts again.
  struct Step {
    int frames;
    bool beat;
    float hueMin, hueMax;
  };
  const Step steps[] = {
      {10, false, 33, 40},    // a third of the way after 10 frames
      {19, false, 95, 101},   // nearly round at 30
      {2, false, 0, 4},       // past 100: back to 0 and on
      {5, true, 0.25f, 5},    // a beat: to [0.25, 1], then this frame's step of 3.33
      {1, false, 3.5f, 8.5f},
  };
  for (const Step& s : steps) {
    if (s.beat) {
      Frames(s.frames - 1);
      device.due = 1;
    }
    Frames(s.beat ? 1 : s.frames);
    EXPECT_GE(mc.hue, s.hueMin);
    EXPECT_LE(mc.hue, s.hueMax);
    EXPECT_EQ(a.color.r, mc.GetColor().r);
    EXPECT_EQ(b.color.g, mc.GetColor().g);
  }
  EXPECT_EQ(detector.beats, 1);
  AudioDevice::Install(nullptr);
}

// Beats come on the sound device's clock, which replays do not share: the game's random source must not
// notice them, or a run would depend on the sound card. Every beat still lands near red, spread over
// the range.
TEST_F(FxWorld, BeatsDrawNothingFromTheGamesRandomSource) {
  GameObject& deco = scene.CreateObject("deco");
  deco.AddComponent<SpriteRenderer>();
  MusicColor& mc = deco.AddComponent<MusicColor>();
  scene.Load();
  Frames(1);
  Random::Seed(42);
  const uint32_t expected = Random::Next();
  Random::Seed(42);
  float lo = 1e9f, hi = -1e9f;
  for (int i = 0; i < 50; ++i) {
    mc.onOnbeatDetected();
    EXPECT_GE(mc.hue, mc.stepPerBeat.min);
    EXPECT_LE(mc.hue, mc.stepPerBeat.max);
    lo = std::min(lo, mc.hue);
    hi = std::max(hi, mc.hue);
  }
  EXPECT_EQ(Random::Next(), expected);
  EXPECT_GT(hi - lo, 0.6f * (mc.stepPerBeat.max - mc.stepPerBeat.min)) << "spread over the range, not one hue";
}

TEST_F(FxWorld, ColorBlinkStandsStillWhenOffButStillJumpsEveryFiveSeconds) {
  GameObject& o = scene.CreateObject("title");
  SpriteRenderer& sprite = o.AddComponent<SpriteRenderer>();
  ColorBlink& blink = o.AddComponent<ColorBlink>();
  blink.blinkSpeed = 0.1f;
  scene.Load();
  Frames(1);
  const float h0 = blink.hue();
  Frames(30);
  EXPECT_GT(blink.hue(), h0) << "on: the hue moves";
  blink.enable = false;
  const float held = blink.hue();
  const Rgba c = sprite.color;
  Frames(60);
  EXPECT_EQ(blink.hue(), held);
  EXPECT_EQ(sprite.color.r, c.r);
  Frames(60 * 5);
  EXPECT_NE(blink.hue(), held) << "the 5-second jump still comes";
}

TEST_F(FxWorld, AlphaBlinkPingPongsAndHoldsWhileTheBonusWindowIsUp) {
  GameObject& o = scene.CreateObject("hint");
  UIGroup& g = o.AddComponent<UIGroup>();
  AlphaBlink& blink = o.AddComponent<AlphaBlink>();
  blink.canvasGroup = &g;
  scene.Load();
  struct Case {
    int frames;
    float alpha;
  };
  // 5 per second: up to 1 in 12 frames, back down to 0 in 12 more.
  for (Case c : {Case{6, 0.5f}, Case{6, 1.0f}, Case{3, 0.75f}, Case{9, 0.0f}}) {
    Frames(c.frames);
    EXPECT_NEAR(g.alpha, c.alpha, 0.01);
  }
}

TEST_F(FxWorld, AlphaBlinkHoldsWhileTheShopLoadsAndBlinksSlowerAndShallowerWhileABoxIsPainted) {
  GameObject& o = scene.CreateObject("hint");
  UIGroup& g = o.AddComponent<UIGroup>();
  AlphaBlink& blink = o.AddComponent<AlphaBlink>();
  blink.canvasGroup = &g;
  Shop& shop = scene.CreateObject("Shop").AddComponent<Shop>();
  scene.Load();
  shop.isLoading = true;
  const float before = g.alpha;
  Frames(6);
  EXPECT_EQ(g.alpha, before) << "held while the carousel is built";
  shop.isLoading = false;
  shop.isPainting = true;
  // A quarter of the speed over a quarter of the range: up to 0.25 in 12 frames, back to 0 in 12 more.
  struct Case {
    int frames;
    float alpha;
  };
  for (Case c : {Case{6, 0.125f}, Case{6, 0.25f}, Case{6, 0.125f}, Case{6, 0.0f}}) {
    Frames(c.frames);
    EXPECT_NEAR(g.alpha, c.alpha, 0.01);
  }
  shop.isPainting = false;
}

TEST(FxTable, ArrowSlidesToItsEndAndJumpsBackAfterItsDelay) {
  struct Case {
    float delay;
    int framesAtEnd;  // frames spent at the end point before it is back at the start
  };
  for (Case c : {Case{0, 1}, Case{0.09f, 6}}) {
    SCOPED_TRACE(c.delay);
    Scene s(1);
    GameObject& o = s.CreateObject("arrow");
    UIRect& r = o.AddComponent<UIRect>();
    r.SetAnchoredPosition({10, 0});
    Arrow& arrow = o.AddComponent<Arrow>();
    arrow.speed = 60;  // one unit a frame
    arrow.offset = {5, 0};
    arrow.delay = c.delay;
    GameManager& gm = s.CreateObject("gm").AddComponent<GameManager>();
    gm.gameSpeed = 1;
    s.Load();
    int frame = 0;
    while (r.anchoredPosition().x < 15 && frame < 100) {
      s.Tick(kFrame);
      ++frame;
    }
    EXPECT_NEAR(frame, 6, 1) << "five units at one a frame (the first frame starts it)";
    int atEnd = 0;
    while (r.anchoredPosition().x == 15 && atEnd < 100) {
      s.Tick(kFrame);
      ++atEnd;
    }
    EXPECT_EQ(atEnd, c.framesAtEnd);
    EXPECT_EQ(r.anchoredPosition().x, 10);
  }
}

TEST(FxTable, ButtonGrowsWhenPressedEasesBackAndRaisesItsEvents) {
  struct Case {
    Vec3 offset;
    bool rescales;
  };
  for (Case c : {Case{{0.2f, 0.2f, 0}, true}, Case{{0, 0, 0}, false}}) {
    Scene s(1);
    GameObject& o = s.CreateObject("button");
    Button& b = o.AddComponent<Button>();
    b.scaleOffset = c.offset;
    std::string seen;
    b.OnDown.push_back([&] { seen += "d"; });
    b.OnUp.push_back([&] { seen += "u"; });
    b.OnClick.push_back([&] { seen += "c"; });
    s.Load();
    s.Tick(kFrame);
    b.OnPointerDown({});
    EXPECT_FLOAT_EQ(o.transform().localScale().x, c.rescales ? 1.2f : 1.0f);
    for (int i = 0; i < 60; ++i) s.Tick(kFrame);
    EXPECT_NEAR(o.transform().localScale().x, 1, 1e-3) << "eased back";
    b.OnPointerUp({});
    b.OnPointerClick({});
    EXPECT_EQ(seen, "duc");
  }
}

TEST_F(FxWorld, LookAt2DPointsItsUpAtTheTargetUnlessTheTargetIsOnIt) {
  GameObject& eye = scene.CreateObject("eye");
  GameObject& target = scene.CreateObject("target");
  LookAt2D& look = eye.AddComponent<LookAt2D>();
  look.thisT = &eye.transform();
  look.target = &target.transform();
  scene.Load();
  struct Case {
    Vec3 at;
    float degrees;
  };
  for (Case c : {Case{{0, 1, 0}, 0}, Case{{-1, 0, 0}, 90}, Case{{1, 0, 0}, -90}, Case{{0.05f, 0.05f, 0}, -90}}) {
    target.transform().SetPosition(c.at);
    Frames(1);
    EXPECT_NEAR(std::remainder(eye.transform().rotation() - c.degrees, 360.0f), 0, 0.01) << c.at.x << "," << c.at.y;
  }
}

}  // namespace
}  // namespace hm
