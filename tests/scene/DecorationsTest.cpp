// The small effects where the scene puts them: the menu's play hint blinks and holds still under the
// unlock pop-up, the pop-up's title runs through the colours, the shop's swipe hint slides and starts
// again, the cat leans into a rising hop, and a hanging spider turns with its thread.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "../flow/MenuWorld.h"
#include "core/PrefKeys.h"
#include "fx/AlphaBlink.h"
#include "fx/Arrow.h"
#include "fx/FaceVelocity.h"
#include "fx/LookAt2D.h"
#include "fx/MusicColor.h"
#include "fx/OutlineBlink.h"
#include "platform/BeatDetector.h"
#include "platform/Transform.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/UIOutline.h"
#include "player/Player.h"

namespace hm {
namespace {

using test::MenuWorld;

// Runs the assembled menu and game scene frame by frame and watches what its small effects do to
// the objects that carry them. The tests look an object up by name or component, bring about the
// state they need (a stored best score, a tap, a push, a beat raised by hand), then read the
// resulting alpha, colour, position or rotation. Where an effect cycles, they keep the extremes or
// count the moves over many frames, so the result does not hang on the moment in the cycle at
// which watching starts.
struct Decorations : test::ClassicGameTest {};

TEST_F(Decorations, ThePlayHintBlinksAndHoldsStillUnderTheUnlockPopUp) {
  for (bool popUp : {false, true}) {
    SCOPED_TRACE(popUp ? "unlock pop-up" : "plain menu");
    // Each pass starts from fresh preferences, and the best score is written before the world is
    // built, so the menu already finds it when it opens.
    Prefs::Install(nullptr);
    if (popUp) Prefs::Current().SetInt(PrefKeys::best1, 150);  // the pop-up opens with the menu
    MenuWorld w;
    w.ShowMenu(popUp ? 120 : 5);
    w.Frames(30);
    ASSERT_EQ(w.menu().bonusWindow->activeSelf(), popUp);
    GameObject& hint = w.Object("PlayHint");
    ASSERT_NE(hint.GetComponent<AlphaBlink>(), nullptr);
    const UIGroup& group = *hint.GetComponent<UIGroup>();
    // Started at opposite ends of the alpha range, so the first reading pulls both to the real
    // value.
    float lo = 1, hi = 0;
    for (int f = 0; f < 120; ++f) {
      w.Frame();
      lo = std::min(lo, group.alpha);
      hi = std::max(hi, group.alpha);
    }
    if (popUp) {
      // Exact equality is meant: a single frame with a different alpha would part the two.
      EXPECT_EQ(lo, hi) << "still while the pop-up is up";
    } else {
      EXPECT_LT(lo, 0.2f) << "it fades out";
      EXPECT_GT(hi, 0.8f) << "and in again";
    }
  }
}

TEST_F(Decorations, TheUnlockPopUpTitleRunsThroughTheColours) {
  Prefs::Current().SetInt(PrefKeys::best1, 150);
  MenuWorld w;
  w.ShowMenu(120);
  ASSERT_TRUE(w.menu().bonusWindow->activeSelf());
  GameObject& title = w.Object("BonusText");
  ASSERT_NE(title.GetComponent<OutlineBlink>(), nullptr);
  const UIOutline& outline = *title.GetComponent<UIOutline>();
  const Rgba a = outline.effectColor;
  w.Frames(20);
  const Rgba b = outline.effectColor;
  // The change is summed over the three channels, so it counts whichever way the hue moves: from
  // (1, 0, 0) to (1, 0.2, 0) gives 0.2, which passes.
  EXPECT_GT(std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b), 0.1f);
}

TEST_F(Decorations, TheShopSwipeHintSlidesRightAndStartsAgain) {
  MenuWorld w;
  w.ShowMenu(5);
  w.Frames(10);
  GameObject& hint = w.Object("SwipeHint");
  ASSERT_TRUE(hint.activeInHierarchy());
  ASSERT_NE(hint.GetComponent<Arrow>(), nullptr);
  const UIRect& r = *UIRect::Of(hint);
  float lo = r.anchoredPosition().x, hi = lo;
  int backs = 0, rightwards = 0;
  for (int f = 0; f < 120; ++f) {
    const float before = r.anchoredPosition().x;
    w.Frame();
    const float x = r.anchoredPosition().x;
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    // A step left can only be the jump back to the start; counting it apart from the steps right
    // tells a slide from a hint that merely flips between two places.
    if (x < before) ++backs;
    if (x > before) ++rightwards;
  }
  EXPECT_GE(hi - lo, 20) << "it slides right";
  EXPECT_GT(rightwards, 20) << "slides, a little every frame";
  EXPECT_GE(backs, 1) << "and jumps back";
}

TEST_F(Decorations, TheCatLeansIntoARisingHopAndStandsAgainAtItsTop) {
  MenuWorld w;
  w.Frames(90);  // standing on the start segment
  const Transform& tilt = w.Object("HeadTilt").transform();
  ASSERT_NE(w.Object("HeadTilt").GetComponent<FaceVelocity>(), nullptr);
  EXPECT_NEAR(tilt.rotation(), 0, 0.01f);
  InputFrame tap;
  tap.down = tap.held = true;
  w.Frame(tap);
  float most = 0;
  for (int f = 0; f < 60; ++f) {
    InputFrame up;
    // The finger lifts on the first frame after the press, and the remaining frames carry no
    // input.
    up.up = f == 0;
    w.Frame(up);
    // Clockwise is negative, so the deepest lean is the minimum, taken only while the box still
    // moves up.
    if (Player::instance->Velocity().y > 0) most = std::min(most, tilt.rotation());
  }
  EXPECT_LT(most, -5) << "leans forward (clockwise, the way it climbs) while rising";
  EXPECT_NEAR(tilt.rotation(), 0, 0.01f) << "upright again once the rise has stopped (a short tap cuts it)";
}

TEST_F(Decorations, AHangingSpiderTurnsWithItsThread) {
  MenuWorld w;
  w.Frame();
  const GameObject* original = w.scene.Find("SpiderQuick");
  ASSERT_NE(original, nullptr);
  GameObject& spider = w.scene.Instantiate(*original, {20, 20, 0});  // far from the box
  w.Frame();
  GameObject* look = nullptr;
  GameObject* body = nullptr;
  GameObject* anchor = nullptr;
  // Searched among the copy's own children, since the original spider has parts of the same names.
  for (Transform* t : spider.transform().children()) {
    if (t->gameObject().name() == "Body") body = &t->gameObject();
    if (t->gameObject().name() == "Anchor") anchor = &t->gameObject();
  }
  ASSERT_TRUE(body && anchor);
  for (Transform* t : body->transform().children())
    if (t->gameObject().GetComponent<LookAt2D>()) look = &t->gameObject();
  ASSERT_NE(look, nullptr);
  body->GetComponent<Rigidbody>()->SetVelocity({3, 0});  // a swing
  float most = 0;
  for (int f = 0; f < 30; ++f) {
    w.Frame();
    const Vec3 d = anchor->transform().position() - look->transform().position();
    // With the two points almost together the direction between them means nothing, so such a
    // frame is skipped.
    if (std::hypot(d.x, d.y) <= 0.1f) continue;
    // The angle from straight up, counterclockwise positive: an anchor directly above, d = (0, 1),
    // gives 0, and one up and to the right, d = (1, 1), gives -45.
    const float toward = std::atan2(-d.x, d.y) * 180 / std::numbers::pi_v<float>;
    EXPECT_NEAR(look->transform().rotation(), toward, 0.5f) << "its top faces the anchor, frame " << f;
    most = std::max(most, std::fabs(look->transform().rotation()));
  }
  EXPECT_GT(most, 5) << "the swing tilts it";
  EXPECT_EQ(body->transform().rotation(), 0) << "the body itself never turns";
}

// Between two beats of the slower tune (98 bpm) the sun runs from red to yellow, and no further.
TEST_F(Decorations, BetweenBeatsTheSunRunsFromRedToYellow) {
  MenuWorld w;
  GameObject& sun = w.Object("Sun");
  const MusicColor& beat = *sun.GetComponent<MusicColor>();
  const SpriteRenderer& sprite = *sun.GetComponent<SpriteRenderer>();
  BeatDetector* detector = nullptr;
  for (auto& o : w.scene.objects())
    if (auto* d = o->GetComponent<BeatDetector>()) detector = d;
  ASSERT_NE(detector, nullptr);
  w.Frames(5);
  // Calls the beat's listeners directly, so the beat falls on a known frame whatever the music is
  // doing.
  for (auto& raise : detector->onBeatDetected) raise();
  // 3600 frames a minute over 98 beats is 36.7, rounded to 37 frames.
  const int beatFrames = static_cast<int>(std::lround(60 * 60.0f / 98));
  for (int f = 0; f < beatFrames; ++f) {
    w.Frame();
    // From red to yellow the channels keep the order red, green, blue; green overtakes red only
    // beyond yellow.
    EXPECT_GE(sprite.color.r, sprite.color.g - 0.02f) << "past yellow into green at frame " << f;
    EXPECT_GE(sprite.color.g, sprite.color.b - 0.02f) << "frame " << f;
  }
  // Yellow lies a sixth of the way round the colour wheel, 16.7 on a scale of 100, so the hue must
  // end between about 13.3 and 20.8.
  EXPECT_GT(beat.hue, 100.0f / 6 * 0.8f) << "yellow by the next beat";
  EXPECT_LE(beat.hue, 100.0f / 6 * 1.25f);
}

}  // namespace
}  // namespace hm
