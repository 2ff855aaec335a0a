#include "fx/FistArt.h"

#include "fx/GameArt.h"
#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kGlove{0.86f, 0.20f, 0.22f, 1};
constexpr Rgba kGloveDark{0.62f, 0.11f, 0.15f, 1};
constexpr Rgba kGloveLight{1.0f, 0.55f, 0.52f, 0.9f};
constexpr Rgba kCuff{0.96f, 0.94f, 0.90f, 1};
constexpr Rgba kSteel{0.72f, 0.75f, 0.80f, 1};
constexpr Rgba kPlate{0.30f, 0.32f, 0.40f, 1};
constexpr Rgba kPlateEdge{0.20f, 0.21f, 0.27f, 1};
constexpr Rgba kBolt{0.62f, 0.64f, 0.70f, 1};

Sprite MakeGlove() {
  ShapeBuilder b;
  // Cuff first, so the mitt covers its front edge.
  b.RoundedRect({0.145f, 0}, {0.05f, 0.13f}, 0.015f, kCuff);
  b.RoundedRect({0.07f, 0}, {0.14f, 0.15f}, 0.06f, kGlove);
  // Thumb along the top, a shade darker so it reads as a separate part.
  b.RoundedRect({0.085f, 0.045f}, {0.09f, 0.05f}, 0.025f, kGloveDark);
  b.RoundedRect({0.08f, 0.048f}, {0.07f, 0.032f}, 0.016f, kGlove);
  // Light from above on the knuckles.
  b.Arc({0.06f, -0.005f}, 0.045f, 110, 200, 0.018f, kGloveLight, 8);
  // Outline, so a red glove stands out against the sky.
  const Vec2 edge[] = {{0.0f, -0.05f}, {0.0f, 0.05f}, {0.02f, 0.075f}, {0.12f, 0.075f},
                       {0.17f, 0.065f}, {0.17f, -0.065f}, {0.12f, -0.075f}, {0.02f, -0.075f}};
  b.Stroke(edge, 0.012f, {0, 0, 0, 0.4f}, true);
  return b.Build();
}

Sprite MakeSpring() {
  // A zigzag across one unit: scaled along x it stretches and squeezes like a coil.
  constexpr int kCoils = 8;
  Vec2 pts[2 * kCoils + 1];
  for (int i = 0; i <= 2 * kCoils; ++i)
    pts[i] = {-1.0f + static_cast<float>(i) / (2 * kCoils), (i % 2 == 0) ? -0.045f : 0.045f};
  return ShapeBuilder().Stroke(pts, 0.022f, kSteel).Build();
}

Sprite MakeBase() {
  ShapeBuilder b;
  b.RoundedRect({0.09f, 0}, {0.22f, 0.2f}, 0.025f, kPlateEdge);
  b.RoundedRect({0.09f, 0}, {0.19f, 0.17f}, 0.02f, kPlate);
  // The opening the arm comes out of.
  b.RoundedRect({0.01f, 0}, {0.03f, 0.09f}, 0.01f, GameArt::kInk);
  b.Circle({0.14f, 0.055f}, 0.014f, kBolt, 10).Circle({0.14f, -0.055f}, 0.014f, kBolt, 10);
  return b.Build();
}

}  // namespace

const Sprite& FistArt::Glove() {
  static const Sprite s = MakeGlove();
  return s;
}
const Sprite& FistArt::Spring() {
  static const Sprite s = MakeSpring();
  return s;
}
const Sprite& FistArt::Base() {
  static const Sprite s = MakeBase();
  return s;
}

}  // namespace hm
