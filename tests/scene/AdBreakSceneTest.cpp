// The look of the game's own ad break: the box hops up a short flight of stairs, never sinks into them,
// and the coin at the top never hides the cat's face.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "../flow/MenuWorld.h"
#include "platform/services/LocalAds.h"
#include "services/AdsController.h"

namespace hm {
namespace {

using test::MenuWorld;

// Plays one ad break through the ads controller and measures its drawn parts in pixels, frame by
// frame. A PixelBox takes the bounds of a UI element's four mapped corners, so a turned element is
// still enclosed. Each pass lays the UI out, compares head, box and coin, then finds the treads
// beneath the box's middle. What it gathers on the way, tread heights and treads visited, is
// judged after the loop.
struct PixelBox {
  Vec2 lo, hi;
  explicit PixelBox(const GameObject& o) {
    const UIRect& r = *UIRect::Of(o);
    const Affine2& m = r.toPixels();
    lo = hi = m.Apply(r.rectMin());
    for (Vec2 p : {m.Apply(r.rectMax()), m.Apply({r.rectMin().x, r.rectMax().y}), m.Apply({r.rectMax().x, r.rectMin().y})}) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
  }
  // Strict comparisons, so boxes that merely share an edge do not overlap.
  bool Overlaps(const PixelBox& o) const { return lo.x < o.hi.x && o.lo.x < hi.x && lo.y < o.hi.y && o.lo.y < hi.y; }
};

TEST(AdBreakScene, TheBoxHopsUpItsStairsAndTheCoinNeverHidesTheCat) {
  Prefs::Install(nullptr);
  ModHud::forcedMode = 0;
  LocalAds ads;
  AdService::Install(&ads);
  {
    // Built after the ad service is installed and destroyed by the inner scope before the service
    // is taken away.
    MenuWorld w;
    w.Frames(120);  // the videos load
    AdsController::instance->CountinueAd();
    w.Frame();
    ASSERT_TRUE(w.Object("AdBreakPanel").activeInHierarchy());
    const GameObject* treads[] = {w.scene.Find("AdBreakTread0"), w.scene.Find("AdBreakTread1"),
                                  w.scene.Find("AdBreakTread2")};
    for (const GameObject* t : treads) ASSERT_NE(t, nullptr) << "a flight of three stairs";
    std::set<int> under;  // the treads the box has been over
    std::set<float> heights;
    int frames = 0;
    // The frame cap ends the loop even if the ad stays up.
    for (; ads.Showing() && frames < 600; ++frames) {
      UIEventSystem::LayoutAll();
      const PixelBox head(w.Object("AdBreakHead")), coin(w.Object("AdBreakCoin")), box(w.Object("AdBreakBox"));
      EXPECT_FALSE(head.Overlaps(coin)) << "the coin covers the cat at frame " << frames;
      EXPECT_FALSE(box.Overlaps(coin)) << "frame " << frames << " box " << box.lo.x << "," << box.lo.y << " " << box.hi.x << "," << box.hi.y << " coin " << coin.lo.x << "," << coin.lo.y << " " << coin.hi.x << "," << coin.hi.y;
      const float mid = (box.lo.x + box.hi.x) / 2;
      for (int k = 0; k < 3; ++k) {
        const PixelBox tread(*treads[k]);
        // Taken on the first frame only, so three values mean three different heights and not one
        // tread that moved.
        if (frames == 0) heights.insert(tread.hi.y);
        if (mid < tread.lo.x || mid > tread.hi.x) continue;
        under.insert(k);
        // One pixel of slack: with a tread top at 300, a box bottom at 299 passes and 298.5 fails.
        EXPECT_GE(box.lo.y, tread.hi.y - 1) << "the box sinks into tread " << k << " at frame " << frames;
      }
      w.Frame();
    }
    EXPECT_GT(frames, 200) << "a rewarded break lasts its five seconds";
    EXPECT_EQ(heights.size(), 3u) << "a flight of stairs, not one bar";
    EXPECT_EQ(under.size(), 3u) << "the box hops from stair to stair";
  }
  AdService::Install(nullptr);
  ModHud::forcedMode.reset();
  Prefs::Install(nullptr);
}

}  // namespace
}  // namespace hm
