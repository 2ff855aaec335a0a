#include "fx/PromoArt.h"

#include "fx/ArtPainter.h"
#include "fx/GameArt.h"
#include "platform/PngFile.h"

namespace hm {

std::vector<uint8_t> PromoArt::Paint() {
  // Picture units: 6 across.
  constexpr float kSpan = 6;
  ArtPainter cv(kSize, kSpan);
  // The sky, darker towards the top.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const float f = 1 - 0.35f * static_cast<float>(y) / kSize;
      const Rgba s = GameArt::kSky;
      cv.Blend(x, y, {s.r * f, s.g * f, s.b * f, 1});
    }
  // The staircase rising to the right: a tread and a riser per step, filled below.
  const Rgba stairs = GameArt::kStairs;
  const Rgba under{stairs.r * 0.25f, stairs.g * 0.25f, stairs.b * 0.3f, 1};
  float x = 0, y = 1.2f;
  for (int i = 0; i < 8; ++i) {
    const float tread = i % 3 == 1 ? 0.5f : 0.9f, riser = 0.3f + 0.05f * static_cast<float>(i % 2);
    cv.Rect({x, 0}, {x + tread, y}, under);
    cv.Rect({x, y - 0.06f}, {x + tread, y}, stairs);
    cv.Rect({x + tread - 0.03f, y}, {x + tread + 0.03f, y + riser}, stairs);
    x += tread;
    y += riser;
  }
  // The box on the third tread, its head out and looking ahead; coins further up.
  const Vec2 box{1.85f, 1.85f + 0.5f};
  cv.Draw(GameArt::CatHead(), box + Vec2{0.05f, 0.62f}, 1.0f);
  cv.Draw(GameArt::BoxBody(), box, 1.0f, GameArt::kCardboard);
  cv.Draw(GameArt::BoxDetail(), box, 1.0f);
  cv.Draw(GameArt::Coin(), {3.9f, 3.0f}, 0.6f);
  cv.Draw(GameArt::Coin(), {4.8f, 3.5f}, 0.6f);
  // A gold band along the bottom.
  cv.Rect({0, 0}, {kSpan, 0.25f}, GameArt::kGold);
  return std::move(cv.pixels());
}

const std::vector<unsigned char>& PromoArt::Png() {
  static const std::vector<unsigned char> png = PngFile::Encode(Paint(), kSize, kSize);
  return png;
}

}  // namespace hm
