// The end-of-run menu drawn by the GL backend over the frozen run: around its column the run shows
// through the dimmed backdrop, pixel for pixel what was there before it, and the column covers the middle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OffscreenGL.h"
#include "flow/GameManager.h"
#include "flow/ModHud.h"
#include "platform/Prefs.h"
#include "platform/Scene.h"
#include "platform/render/Screen.h"
#include "platform/ui/UICanvas.h"
#include "scene/GameScene.h"
#include "scene/MenuScene.h"

namespace hm {
namespace {

constexpr int kW = 180, kH = 320;  // 9:16, a quarter of the canvas's reference size

struct Image {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  Rgba At(int x, int y) const {
    const uint8_t* p = &px[static_cast<size_t>((y * w + x) * 4)];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
  }
};

TEST(MenuGL, TheMenuIsDrawnOverTheFrozenRun) {
  GLWindow window;
  GLRenderer renderer;
  std::string error;
  ASSERT_TRUE(test::OpenOffscreen(window, renderer, kW, kH, error)) << error;
  int w = 0, h = 0;
  window.DrawableSize(w, h);
  ASSERT_EQ(w, kW);
  Screen::SetSize(w, h);
  Prefs::Install(nullptr);
  ModHud::forcedMode.reset();

  Image before, after;
  {
    Scene scene(1);
    GameSceneHandles hs = BuildGameScene(scene);
    scene.AddSystem(&renderer);
    scene.Load();
    for (int f = 0; f < 150; ++f) scene.Tick(1.0f / 60);  // the opening cover has cleared; the box stands
    renderer.ReadPixels(before.px, before.w, before.h);
    hs.gameManager->GameOver(false);
    for (int f = 0; f < 150; ++f) scene.Tick(1.0f / 60);
    renderer.ReadPixels(after.px, after.w, after.h);
    scene.RemoveSystem(&renderer);
  }
  ASSERT_EQ(after.w, kW);
  ASSERT_EQ(after.h, kH);

  // Where the column is, in pixels (the canvas scales the reference layout by a quarter here).
  const float scale = static_cast<float>(kW) / 720.0f;
  const float colW = MenuLayout::kColumn.x * scale, colH = MenuLayout::kColumn.y * scale;
  const float x0 = (kW - colW) / 2, x1 = (kW + colW) / 2, y0 = (kH - colH) / 2, y1 = (kH + colH) / 2;
  const Rgba b = MenuLayout::kBackdrop;
  int checked = 0, worldSeen = 0;
  const Rgba sky = before.At(kW - 2, kH / 2);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // Around the column, away from its edges and from the corners of the score and the music switch.
      const bool nearColumn = x > x0 - 3 && x < x1 + 3 && y > y0 - 3 && y < y1 + 3;
      const bool scoreCorner = x < 100 && y > kH - 100;
      const bool musicCorner = x > kW - 230 * scale && y > kH - 110 * scale;  // the music switch
      if (nearColumn || scoreCorner || musicCorner) continue;
      const Rgba was = before.At(x, y), is = after.At(x, y);
      const Rgba want{was.r * (1 - b.a) + b.r * b.a, was.g * (1 - b.a) + b.g * b.a, was.b * (1 - b.a) + b.b * b.a, 1};
      ASSERT_NEAR(is.r, want.r, 3.0f / 255) << x << "," << y;
      ASSERT_NEAR(is.g, want.g, 3.0f / 255) << x << "," << y;
      ASSERT_NEAR(is.b, want.b, 3.0f / 255) << x << "," << y;
      ++checked;
      if (std::fabs(was.r - sky.r) + std::fabs(was.g - sky.g) + std::fabs(was.b - sky.b) > 0.3f) ++worldSeen;
    }
  EXPECT_GT(checked, kW * kH / 3);
  EXPECT_GT(worldSeen, 50) << "the stairs or the box lie around the column: the run shows through";
  // The column is its card where nothing is on it: beside the play button, 60 units in from the
  // column's left edge and 510 down from its top (the shop fills the middle now).
  const Rgba mid = after.At(static_cast<int>(x0 + 60 * scale), static_cast<int>(y1 - 510 * scale));
  const Rgba card = MenuLayout::kCard;
  EXPECT_NEAR(mid.r, card.r, 0.06f);
  EXPECT_NEAR(mid.g, card.g, 0.06f);
  EXPECT_NEAR(mid.b, card.b, 0.06f);
}

}  // namespace
}  // namespace hm
