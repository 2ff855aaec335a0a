#include "fx/IconArt.h"

#include <algorithm>
#include <cmath>

#include "fx/ArtPainter.h"
#include "fx/GameArt.h"

namespace hm {

namespace {

constexpr int kSamples = 4;  // per side of each pixel

// The group in the art's own units, the box centred on the origin: the head as the game shows it
// looking out, and the tread the box stands on.
constexpr Vec2 kHead{0.05f, 0.62f};
constexpr float kTreadHalf = 0.62f;
constexpr Vec2 kLo{-kTreadHalf, -0.5f - GameArt::kStairWidth}, kHi{kTreadHalf, 1.05f};

void Sky(ArtPainter& p) {
  const int n = p.size();
  for (int y = 0; y < n; ++y) {
    const float f = 1 - 0.35f * static_cast<float>(y) / static_cast<float>(n);
    const Rgba s = GameArt::kSky;
    for (int x = 0; x < n; ++x) p.Blend(x, y, {s.r * f, s.g * f, s.b * f, 1});
  }
}

// Averages each kSamples x kSamples block into one pixel.
std::vector<uint8_t> Shrink(std::vector<uint8_t>& big, int size) {
  const int n = size * kSamples;
  std::vector<uint8_t> out(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int dy = 0; dy < kSamples; ++dy)
          for (int dx = 0; dx < kSamples; ++dx)
            sum += big[(static_cast<size_t>(y * kSamples + dy) * static_cast<size_t>(n) + static_cast<size_t>(x * kSamples + dx)) * 4 + static_cast<size_t>(c)];
        out[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4 + static_cast<size_t>(c)] =
            static_cast<uint8_t>((sum + kSamples * kSamples / 2) / (kSamples * kSamples));
      }
  return out;
}

}  // namespace

std::vector<uint8_t> IconArt::PaintSky(int size) {
  ArtPainter p(size * kSamples, 1);
  Sky(p);
  return Shrink(p.pixels(), size);
}

std::vector<uint8_t> IconArt::Paint(int size, bool maskable) {
  ArtPainter p(size * kSamples, 1);  // picture units: the icon's width is 1
  Sky(p);
  // The group's box, centred, scaled so its corners reach the radius: all of it lies inside the circle.
  const float radius = maskable ? kSafeRadius : kPlainRadius;
  const Vec2 half = (kHi - kLo) * 0.5f;
  const float k = radius / std::sqrt(half.x * half.x + half.y * half.y);
  const Vec2 at = Vec2{0.5f, 0.5f} - (kLo + kHi) * 0.5f * k;  // where the box's centre goes
  // The tread, and the box on it with the cat looking out (the head behind, as in the game).
  p.Rect(at + Vec2{-kTreadHalf, -0.5f - GameArt::kStairWidth} * k, at + Vec2{kTreadHalf, -0.5f} * k, GameArt::kStairs);
  p.Draw(GameArt::CatHead(), at + kHead * k, k);
  p.Draw(GameArt::BoxBody(), at, k, GameArt::kCardboard);
  p.Draw(GameArt::BoxDetail(), at, k);
  return Shrink(p.pixels(), size);
}

}  // namespace hm
