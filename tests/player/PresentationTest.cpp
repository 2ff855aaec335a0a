/*
 * Checks the looks of the box: a follower that trails it, a part that lags under it, its colours
 * and sorting orders, and the marks drawn for hits. Each test builds a bare scene by hand, wires
 * the component's public fields, calls Load and ticks once before it checks anything. From there
 * the tests move the box or call the component, then read back transforms, colours and orders.
 * Values are chosen so that the expected result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flow/GameManager.h"
#include "platform/Scene.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "player/HitDrawer.h"
#include "player/PlayerBox.h"
#include "player/PlayerHead.h"
#include "player/PlayerMask.h"
#include "player/SpringEffect.h"

namespace hm {
namespace {

TEST(PlayerHead, SitsOnTheBoxWhileHiddenAndTrailsItAtAPaceDividedByTheGameSpeed) {
  Scene scene;
  // Ten seconds is far longer than all the ticks of this test together, so the holder's movement
  // is measured by frame ticks alone.
  scene.clock().fixedDeltaTime = 10;
  GameManager& gm = scene.CreateObject("gm").AddComponent<GameManager>();
  GameObject& box = scene.CreateObject("box");
  GameObject& holder = scene.CreateObject("holder");
  PlayerHead& head = holder.AddComponent<PlayerHead>();
  head.player = &box.transform();
  head.head_holder = &holder.transform();
  head.followSpeed = 3;
  scene.Load();
  scene.Tick(0.1f);

  head.hidden = true;
  // The jumps are large on purpose: at followSpeed 3 a 0.1 s tick would close only 0.3 of the gap,
  // so an exact match shows the head is placed, not eased.
  for (float x : {1.0f, 2.5f, -4.0f}) {
    box.transform().SetPosition({x, 1, 0});
    scene.Tick(0.1f);
    EXPECT_EQ(holder.transform().position(), (Vec3{x, 1, 0})) << "hidden: on the box, every frame";
  }
  head.hidden = false;
  box.transform().SetPosition({0, 1, 0});
  scene.Tick(Clock::kTickSeconds);  // from -4 towards 0 by t = 3 / 60 = 0.05
  // One tick closes 0.05 of the gap of 4, so the holder goes from -4 to -3.8.
  EXPECT_NEAR(holder.transform().position().x, -4 + 0.05f * 4, 1e-5);

  gm.gameSpeed = 2;
  scene.Tick(Clock::kTickSeconds);  // the time scale becomes 2 during this tick; its deltaTime is still unscaled
  // Read after the changeover tick, so that the compared step has both the scaled delta and the
  // divided speed in force.
  const float before = holder.transform().position().x;
  scene.Tick(Clock::kTickSeconds);  // scaled delta 2/60, divided by the speed 2: t = 0.05 again
  EXPECT_NEAR(holder.transform().position().x, before + 0.05f * (0 - before), 1e-5);
}

TEST(SpringEffect, ThePartOnlyHangsBelowItsRestWithinItsLimitAndSitsAtRestWhenLocked) {
  Scene scene;
  scene.clock().fixedDeltaTime = 10;
  GameObject& box = scene.CreateObject("box");
  GameObject& part = scene.CreateObject("part", &box);
  SpringEffect& fx = box.AddComponent<SpringEffect>();
  fx.spring = &part.transform();
  // The second value is the vertical limit the loop below checks.
  fx.springOffsets = {0.1f, 0.3f};
  fx.tension = 1;
  scene.Load();
  scene.Tick(0.02f);
  for (int i = 0; i < 40; ++i) {  // the box rises: the part lags, never more than 0.3 below
    box.transform().Translate({0.01f, 0.05f, 0});
    scene.Tick(0.02f);
    ASSERT_LE(part.transform().localPosition().y, 0);
    ASSERT_GE(part.transform().localPosition().y, -0.3f - 1e-5f);
  }
  // The loop raised the box by 40 * 0.05 = 2, so this drop leaves it at about -3.
  box.transform().Translate({0, -5, 0});  // falling past the start: the part would go above its rest
  scene.Tick(0.02f);
  EXPECT_LE(part.transform().localPosition().y, 0);
  fx.locked = true;
  box.transform().Translate({0, 3, 0});
  scene.Tick(0.02f);
  EXPECT_EQ(part.transform().localPosition(), (Vec3{0, 0, 0}));
}

// Both sprites belong to the mask but only the body is painted by PlayerBox, and the orders 10 and
// 11 differ so that a test can see whether the detail stays in front.
struct MaskFixture : ::testing::Test {
  Scene scene;
  GameObject* label = nullptr;
  SpriteRenderer* body = nullptr;
  SpriteRenderer* detail = nullptr;
  PlayerMask* mask = nullptr;
  PlayerBox* colours = nullptr;
  UIText* coins = nullptr;
  void SetUp() override {
    GameObject& box = scene.CreateObject("box");
    body = &box.AddComponent<SpriteRenderer>();
    body->sortingOrder = 10;
    body->color = {0.2f, 0.4f, 0.6f, 1};
    detail = &scene.CreateObject("detail", &box).AddComponent<SpriteRenderer>();
    detail->sortingOrder = 11;
    label = &scene.CreateObject("coins", &box);
    coins = &label->AddComponent<UIText>();
    mask = &box.AddComponent<PlayerMask>();
    mask->playerSprites = {body, detail};
    mask->coinsHud = label;
    colours = &box.AddComponent<PlayerBox>();
    colours->boxSprites = {body};
    colours->coinsHud = coins;
    scene.Load();
    scene.Tick(0.02f);
  }
};

TEST_F(MaskFixture, PaintingTheBoxInvertsTheLabelAndTheRiftRestoresThePaintedColours) {
  colours->SetColor({0.2f, 0.4f, 1, 0.5f});
  EXPECT_EQ(body->color, (Rgba{0.2f, 0.4f, 1, 0.5f}));
  // Each channel becomes one minus the box's: 1 - 0.2 = 0.8, 1 - 0.4 = 0.6, 1 - 1 = 0. Alpha is
  // not inverted or copied: the label stays opaque over a box at 0.5.
  EXPECT_NEAR(coins->color.r, 0.8f, 1e-6);
  EXPECT_NEAR(coins->color.g, 0.6f, 1e-6);
  EXPECT_EQ(coins->color.b, 0);
  EXPECT_EQ(coins->color.a, 1);

  mask->Rift(true);
  EXPECT_EQ(body->color, (Rgba{0, 0, 0, 1}));
  // Both orders drop by 10, so the detail still draws one above the body.
  EXPECT_EQ(body->sortingOrder, 0);
  EXPECT_EQ(detail->sortingOrder, 1);
  mask->Rift(false);
  EXPECT_EQ(body->color, (Rgba{0.2f, 0.4f, 1, 0.5f})) << "the colour painted before the rift";
  EXPECT_EQ(body->sortingOrder, 10);
}

TEST_F(MaskFixture, MaskedModeHidesTheLabelAndRaisedOrdersStackWhenCapturedAgain) {
  mask->LoadSorting();
  mask->EnableMask(true);
  EXPECT_FALSE(label->activeSelf());
  EXPECT_EQ(body->maskInteraction, MaskInteraction::VisibleOutsideMask);
  EXPECT_EQ(body->sortingOrder, 10);
  mask->EnableMask(false);
  EXPECT_TRUE(label->activeSelf());
  EXPECT_EQ(body->maskInteraction, MaskInteraction::None);
  // Unmasked, the sprite gets its captured order plus 1000. LoadSorting therefore has to run
  // before the orders are raised, or the next EnableMask(false) adds another 1000 on top, as the
  // last lines show.
  EXPECT_EQ(body->sortingOrder, 1010);
  mask->LoadSorting();  // captured while raised: the raised orders become the initial ones
  mask->EnableMask(false);
  EXPECT_EQ(body->sortingOrder, 2010);
}

TEST(HitDrawer, MarksAreCopiesOfItsTemplatesTurnedByWholeDegrees) {
  Scene scene(5);
  GameObject& a = scene.CreateObject("markA", &scene.TemplateRoot());
  GameObject& b = scene.CreateObject("markB", &scene.TemplateRoot());
  HitDrawer& drawer = scene.CreateObject("drawer").AddComponent<HitDrawer>();
  drawer.hits = {&a.transform(), &b.transform()};
  scene.Load();
  scene.Tick(0.02f);
  EXPECT_EQ(HitDrawer::instance, &drawer);
  bool sawA = false, sawB = false;
  // Enough draws for both templates to turn up, with the angle checked on every one.
  for (int i = 0; i < 40; ++i) {
    GameObject& mark = drawer.DrawHit({1, 2, 0});
    EXPECT_EQ(mark.transform().position(), (Vec3{1, 2, 0}));
    float r = mark.transform().rotation();
    EXPECT_GE(r, 0);
    EXPECT_LT(r, 360);
    EXPECT_EQ(r, std::floor(r));
    EXPECT_TRUE(mark.activeInHierarchy());
    // A copy keeps its template's name, which tells here which one was picked.
    sawA |= mark.name() == "markA";
    sawB |= mark.name() == "markB";
  }
  EXPECT_TRUE(sawA && sawB);
}

}  // namespace
}  // namespace hm
