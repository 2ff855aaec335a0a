#include "fx/TapArt.h"

#include <cmath>

#include "fx/GameArt.h"
#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kPipe{0.55f, 0.60f, 0.68f, 1};
constexpr Rgba kPipeLight{0.72f, 0.77f, 0.84f, 1};
constexpr Rgba kPipeDark{0.36f, 0.40f, 0.48f, 1};
constexpr Rgba kWheel{0.86f, 0.26f, 0.24f, 1};
constexpr Rgba kGoldDark{0.78f, 0.55f, 0.10f, 1};
constexpr Rgba kGoldLight{1.0f, 0.92f, 0.55f, 1};
constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kOutline{0, 0, 0, 0.45f};

// The pipe runs well past the top of the view from any tap height, so it never shows an end.
constexpr float kPipeTop = 7.0f;

struct TapColours {
  Rgba body, light, dark, wheel;
};

Sprite MakeTap(const TapColours& c, bool playMark) {
  ShapeBuilder b;
  // The pipe from above, with a joint band where it meets the valve.
  b.RoundedRect({0, (kPipeTop + 0.30f) / 2}, {0.13f, kPipeTop - 0.30f}, 0, kPipe);
  b.RoundedRect({-0.035f, (kPipeTop + 0.30f) / 2}, {0.03f, kPipeTop - 0.30f}, 0, kPipeLight);
  b.RoundedRect({0, 0.42f}, {0.18f, 0.06f}, 0.02f, kPipeDark);
  // The valve body, shaded below.
  b.RoundedRect({0, 0.26f}, {0.30f, 0.22f}, 0.07f, c.dark);
  b.RoundedRect({0, 0.28f}, {0.28f, 0.18f}, 0.06f, c.body);
  b.RoundedRect({-0.06f, 0.32f}, {0.10f, 0.04f}, 0.02f, c.light);
  // The spout, curving down to its mouth at the origin.
  b.RoundedRect({0, 0.09f}, {0.11f, 0.20f}, 0.03f, c.dark);
  b.RoundedRect({-0.012f, 0.10f}, {0.08f, 0.18f}, 0.025f, c.body);
  b.Ellipse({0, 0.005f}, {0.045f, 0.018f}, GameArt::kInk, 16);
  // The wheel on the valve's front.
  b.Circle({0.0f, 0.27f}, 0.085f, c.wheel, 24);
  b.Circle({0.0f, 0.27f}, 0.05f, c.body, 20);
  const Vec2 spokeA[] = {{-0.07f, 0.27f}, {0.07f, 0.27f}};
  const Vec2 spokeB[] = {{0, 0.20f}, {0, 0.34f}};
  b.Stroke(spokeA, 0.025f, c.wheel).Stroke(spokeB, 0.025f, c.wheel);
  b.Circle({0, 0.27f}, 0.022f, c.dark, 12);
  if (playMark) {
    // A play mark on a white badge beside the wheel: this tap's fifth drop is worth a video.
    b.Circle({0.19f, 0.36f}, 0.075f, kOutline, 20).Circle({0.19f, 0.36f}, 0.065f, kWhite, 20);
    const Vec2 play[] = {{0.17f, 0.325f}, {0.225f, 0.36f}, {0.17f, 0.395f}};
    b.Polygon(play, c.dark);
  }
  const Vec2 outline[] = {{-0.15f, 0.15f}, {0.15f, 0.15f}, {0.15f, 0.37f}, {-0.15f, 0.37f}};
  b.Stroke(outline, 0.012f, {0, 0, 0, 0.2f}, true);
  return b.Build();
}

Sprite MakeDrop() {
  const float r = TapArt::kDropRadius;
  ShapeBuilder b;
  const Vec2 tip[] = {{-r * 0.72f, r * 0.68f}, {0, r * 2.0f}, {r * 0.72f, r * 0.68f}};
  b.Polygon(tip, TapArt::kWater);
  b.Circle({0, 0}, r, TapArt::kWater, 24);
  b.Arc({0, 0}, r * 0.98f, 200, 340, r * 0.22f, {0.20f, 0.45f, 0.80f, 0.6f}, 10);  // shade underneath
  b.Ellipse({-r * 0.35f, r * 0.3f}, {r * 0.22f, r * 0.32f}, {1, 1, 1, 0.85f}, 12);  // glint
  return b.Build();
}

Sprite MakeWaterOverlay() {
  // Strips under a gentle ripple: each a convex quad, so the top edge can wave.
  constexpr int kStrips = 48;
  constexpr float kRipple = 0.012f, kTop = 1.0f - 2 * kRipple;
  auto top = [](float x) { return kTop + kRipple * std::sin(x * 6.2831853f * 3.0f); };
  ShapeBuilder b;
  for (int i = 0; i < kStrips; ++i) {
    const float x0 = static_cast<float>(i) / kStrips, x1 = static_cast<float>(i + 1) / kStrips;
    const Vec2 q[] = {{x0, 0}, {x1, 0}, {x1, top(x1)}, {x0, top(x0)}};
    b.Polygon(q, TapArt::kOverlay);
  }
  // A brighter line along the surface.
  Vec2 line[kStrips + 1];
  for (int i = 0; i <= kStrips; ++i) {
    const float x = static_cast<float>(i) / kStrips;
    line[i] = {x, top(x) - kRipple * 0.5f};
  }
  b.Stroke(line, kRipple * 1.2f, {0.75f, 0.90f, 1.0f, 0.55f});
  // Keeps the sprite's bounds the unit square, so the ripple's crest is the image's top.
  const Vec2 corner[] = {{0, 1}, {0.001f, 1}, {0, 0.999f}};
  b.Polygon(corner, {1, 1, 1, 0});
  return b.Build();
}

}  // namespace

const Sprite& TapArt::Tap() {
  static const Sprite s = MakeTap({kPipe, kPipeLight, kPipeDark, kWheel}, false);
  return s;
}
const Sprite& TapArt::VideoTap() {
  static const Sprite s = MakeTap({GameArt::kGold, kGoldLight, kGoldDark, kWheel}, true);
  return s;
}
const Sprite& TapArt::Drop() {
  static const Sprite s = MakeDrop();
  return s;
}
const Sprite& TapArt::WaterOverlay() {
  static const Sprite s = MakeWaterOverlay();
  return s;
}

}  // namespace hm
