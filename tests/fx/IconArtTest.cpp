// The home-screen icon: a maskable one keeps all of its art inside the central circle of 80% of its
// width (a launcher's mask cuts nothing of it) with the sky to every edge, the plain one inside its own
// circle; and the art reads at 48 pixels: it stands most of the icon's height, the box's cardboard a good
// share of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fx/GameArt.h"
#include "fx/IconArt.h"

namespace hm {
namespace {

struct Art {
  int pixels = 0, cardboard = 0;
  float farthest = 0;  // from the centre, as a share of the width
  int top = -1, bottom = -1;
};

// What of `icon` is art: the pixels that differ from the sky behind it.
Art Measure(const std::vector<uint8_t>& icon, const std::vector<uint8_t>& sky, int size) {
  Art a;
  const Rgba cb = GameArt::kCardboard;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4;
      EXPECT_EQ(icon[i + 3], 255) << "opaque everywhere, at " << x << "," << y;
      int diff = 0;
      for (int c = 0; c < 3; ++c) diff += std::abs(icon[i + c] - sky[i + c]);
      if (diff <= 3) continue;
      ++a.pixels;
      const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) - 0.5f;
      const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) - 0.5f;
      a.farthest = std::max(a.farthest, std::sqrt(dx * dx + dy * dy) - 0.71f / static_cast<float>(size));
      if (a.top < 0) a.top = y;
      a.bottom = y;
      // Near the cardboard colour, as lit or in the box's shade.
      if (icon[i + 0] > icon[i + 1] && icon[i + 1] > icon[i + 2] && std::abs(icon[i] - cb.r * 255) < 60) ++a.cardboard;
    }
  return a;
}

TEST(IconArt, TheArtStaysInItsCircleAndReadsAt48Pixels) {
  struct Case {
    int size;
    bool maskable;
    float minHeight;  // of the art, as a share of the icon
  } cases[] = {{48, false, 0.7f}, {192, false, 0.7f}, {48, true, 0.58f}, {512, true, 0.58f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << (c.maskable ? " maskable" : " plain"));
    const std::vector<uint8_t> icon = IconArt::Paint(c.size, c.maskable);
    ASSERT_EQ(icon.size(), static_cast<size_t>(c.size) * static_cast<size_t>(c.size) * 4);
    const Art a = Measure(icon, IconArt::PaintSky(c.size), c.size);
    ASSERT_GT(a.pixels, 0);
    EXPECT_LE(a.farthest, c.maskable ? IconArt::kSafeRadius : IconArt::kPlainRadius);
    EXPECT_GE(static_cast<float>(a.bottom - a.top + 1) / static_cast<float>(c.size), c.minHeight);
    EXPECT_GE(static_cast<float>(a.cardboard) / static_cast<float>(c.size * c.size), c.maskable ? 0.1f : 0.14f);
  }
}

}  // namespace
}  // namespace hm
