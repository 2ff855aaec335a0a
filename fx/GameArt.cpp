/*
 * Builds the sprites by stacking flat shapes in a ShapeBuilder. Later shapes cover earlier ones,
 * so the order of calls inside a Make function is the depth order. Each public getter keeps its
 * sprite in a local static and hands out a reference, and FirstScreen goes through those same
 * getters.
 */
#include "fx/GameArt.h"

#include <cmath>

#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kInk = GameArt::kInk;
constexpr Rgba kShade{0, 0, 0, 0.18f};
constexpr Rgba kSeam{0, 0, 0, 0.35f};
constexpr Rgba kFur{0.97f, 0.66f, 0.30f, 1};
constexpr Rgba kFurLight{1.0f, 0.86f, 0.66f, 1};
constexpr Rgba kEarInside{0.98f, 0.62f, 0.62f, 1};
constexpr Rgba kNose{0.90f, 0.42f, 0.48f, 1};

Sprite MakeBoxBody() { return ShapeBuilder().RoundedRect({0, 0}, {1, 1}, 0.1f, kWhite).Build(); }

// The shade, 0.4 high around y -0.3, runs from -0.5 to -0.1 and shares the body's 0.1 corner
// radius, so it follows the body's lower corners.
Sprite MakeBoxDetail() {
  ShapeBuilder b;
  // Lower half in shade: the box reads as a solid with light from above.
  b.RoundedRect({0, -0.3f}, {1, 0.4f}, 0.1f, kShade);
  // The lid's flaps: a band along the top edge and the seam between the two flaps.
  const Vec2 lid[] = {{-0.5f, 0.28f}, {0.5f, 0.28f}};
  b.Stroke(lid, 0.04f, kSeam);
  const Vec2 seam[] = {{0, 0.28f}, {0, 0.5f}};
  b.Stroke(seam, 0.035f, kSeam);
  // A strip of tape down the front.
  b.RoundedRect({0, -0.05f}, {0.16f, 0.62f}, 0.03f, {1, 1, 1, 0.22f});
  // Outline, so the box stands out on any background.
  const Vec2 edge[] = {{-0.48f, -0.48f}, {0.48f, -0.48f}, {0.48f, 0.48f}, {-0.48f, 0.48f}};
  // The path is inset to 0.48 so that half the 0.04 width ends at 0.5, flush with the body's edge.
  b.Stroke(edge, 0.04f, {0, 0, 0, 0.45f}, true);
  return b.Build();
}

Sprite MakeCatHead() {
  ShapeBuilder b;
  // Ears first, so the head covers their base.
  const Vec2 earL[] = {{-0.36f, 0.05f}, {-0.30f, 0.42f}, {-0.06f, 0.22f}};
  // Mirrors the left ear with the last two points swapped, which keeps both triangles wound the
  // same way.
  const Vec2 earR[] = {{0.36f, 0.05f}, {0.06f, 0.22f}, {0.30f, 0.42f}};
  b.Polygon(earL, kFur).Polygon(earR, kFur);
  const Vec2 innerL[] = {{-0.29f, 0.13f}, {-0.27f, 0.33f}, {-0.14f, 0.21f}};
  const Vec2 innerR[] = {{0.29f, 0.13f}, {0.14f, 0.21f}, {0.27f, 0.33f}};
  b.Polygon(innerL, kEarInside).Polygon(innerR, kEarInside);
  // Each ear's two base points must fall inside this ellipse to stay hidden: (-0.36, 0.05) gives
  // about 0.90 + 0.03, under 1.
  b.Ellipse({0, 0}, {0.38f, 0.31f}, kFur, 40);
  // Forehead stripes.
  const Vec2 s1[] = {{-0.08f, 0.30f}, {-0.06f, 0.2f}};
  const Vec2 s2[] = {{0, 0.31f}, {0, 0.21f}};
  const Vec2 s3[] = {{0.08f, 0.30f}, {0.06f, 0.2f}};
  b.Stroke(s1, 0.03f, {0.85f, 0.45f, 0.15f, 1}).Stroke(s2, 0.03f, {0.85f, 0.45f, 0.15f, 1});
  b.Stroke(s3, 0.03f, {0.85f, 0.45f, 0.15f, 1});
  b.Ellipse({0, -0.11f}, {0.2f, 0.14f}, kFurLight, 32);  // muzzle
  // Eyes with a glint.
  b.Ellipse({-0.15f, 0.04f}, {0.055f, 0.075f}, kInk, 20).Ellipse({0.15f, 0.04f}, {0.055f, 0.075f}, kInk, 20);
  b.Circle({-0.13f, 0.07f}, 0.018f, kWhite, 10).Circle({0.17f, 0.07f}, 0.018f, kWhite, 10);
  const Vec2 nose[] = {{-0.04f, -0.05f}, {0.04f, -0.05f}, {0, -0.09f}};
  b.Polygon(nose, kNose);
  // From 200 to 340 degrees an arc passes through 270, its lowest point; the two sagging halves
  // nearly meet at x 0, under the nose.
  b.Arc({-0.035f, -0.10f}, 0.035f, 200, 340, 0.018f, kInk, 8);
  b.Arc({0.035f, -0.10f}, 0.035f, 200, 340, 0.018f, kInk, 8);
  // Whiskers.
  const Vec2 w1[] = {{-0.17f, -0.09f}, {-0.44f, -0.05f}};
  const Vec2 w2[] = {{-0.17f, -0.12f}, {-0.43f, -0.15f}};
  const Vec2 w3[] = {{0.17f, -0.09f}, {0.44f, -0.05f}};
  const Vec2 w4[] = {{0.17f, -0.12f}, {0.43f, -0.15f}};
  // In this list the arrays decay to pointers and lose their length, so the span states the two
  // points again.
  for (const auto* w : {w1, w2, w3, w4}) b.Stroke(std::span<const Vec2>(w, 2), 0.014f, {1, 1, 1, 0.9f});
  return b.Build();
}

Sprite MakeCoin() {
  return ShapeBuilder()
      .Circle({0, 0}, 0.2f, {0.80f, 0.55f, 0.10f, 1}, 28)
      .Circle({0, 0}, 0.16f, GameArt::kGold, 28)
      .Arc({0, 0}, 0.11f, 100, 200, 0.035f, {1, 1, 0.85f, 0.9f}, 8)
      .RoundedRect({0, 0}, {0.06f, 0.16f}, 0.02f, {0.80f, 0.55f, 0.10f, 1})
      .Build();
}

// White, so the renderer's colour (the beat colours) is the sun's: a disc, a paler core and twelve rays.
Sprite MakeSun() {
  ShapeBuilder b;
  constexpr int kRays = 12;
  for (int i = 0; i < kRays; ++i) {
    // Angles are in radians: ray 3 gets a quarter turn, about 1.571, and points straight up. Its
    // base sits at radius 0.42, inside the 0.45 disc drawn afterwards, so no gap shows.
    const float a = 6.2831853f * static_cast<float>(i) / kRays, half = 0.11f;
    const Vec2 ray[3] = {{0.42f * std::cos(a - half), 0.42f * std::sin(a - half)},
                         {0.75f * std::cos(a), 0.75f * std::sin(a)},
                         {0.42f * std::cos(a + half), 0.42f * std::sin(a + half)}};
    b.Polygon(ray, {1, 1, 1, 0.85f});
  }
  return b.Circle({0, 0}, 0.45f, {1, 1, 1, 1}, 40).Circle({0, 0}, 0.32f, {1, 1, 0.96f, 1}, 40).Build();
}

}  // namespace

const Sprite& GameArt::Sun() {
  static const Sprite s = MakeSun();
  return s;
}
const Sprite& GameArt::BoxBody() {
  static const Sprite s = MakeBoxBody();
  return s;
}
const Sprite& GameArt::BoxDetail() {
  static const Sprite s = MakeBoxDetail();
  return s;
}
const Sprite& GameArt::CatHead() {
  static const Sprite s = MakeCatHead();
  return s;
}
const Sprite& GameArt::Coin() {
  static const Sprite s = MakeCoin();
  return s;
}
const Sprite& GameArt::Dot() {
  static const Sprite s = ShapeBuilder().Circle({0, 0}, 0.5f, {1, 1, 1, 1}, 12).Build();
  return s;
}
// Taking these addresses runs the getters, so all four sprites are built on return, and the
// pointers stay valid because the sprites are statics.
std::array<const Sprite*, 4> GameArt::FirstScreen() { return {&Sun(), &CatHead(), &BoxBody(), &BoxDetail()}; }

const Sprite& GameArt::Square() {
  // Zero corner radius fills the square right into its corners.
  static const Sprite s = ShapeBuilder().RoundedRect({0, 0}, {1, 1}, 0, {1, 1, 1, 1}).Build();
  return s;
}

}  // namespace hm
