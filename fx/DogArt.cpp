#include "fx/DogArt.h"

#include "fx/GameArt.h"
#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kInk = GameArt::kInk;
constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kFur{0.66f, 0.44f, 0.26f, 1};
constexpr Rgba kFurDark{0.45f, 0.28f, 0.16f, 1};
constexpr Rgba kMuzzle{0.90f, 0.78f, 0.62f, 1};
constexpr Rgba kPup{0.97f, 0.95f, 0.90f, 1};
constexpr Rgba kPatch{0.16f, 0.15f, 0.18f, 1};
constexpr Rgba kTongue{0.93f, 0.45f, 0.52f, 1};
constexpr Rgba kCollar{0.86f, 0.20f, 0.22f, 1};
constexpr float kOutline = 0.014f;

// An ellipse with a dark rim, so the shape reads against the night sky.
void Outlined(ShapeBuilder& b, Vec2 c, Vec2 r, Rgba fill, int segments = 28) {
  b.Ellipse(c, {r.x + kOutline, r.y + kOutline}, kInk, segments);
  b.Ellipse(c, r, fill, segments);
}

void Leg(ShapeBuilder& b, float x, float top, Rgba fill) {
  const float bottom = -0.13f, w = 0.05f;
  b.RoundedRect({x, (top + bottom) / 2}, {w + 2 * kOutline, top - bottom + 2 * kOutline}, 0.02f, kInk);
  b.RoundedRect({x, (top + bottom) / 2}, {w, top - bottom}, 0.015f, fill);
}

// The brown dog; `barking` lifts the head a little, pricks the ear and opens the mouth.
Sprite MakeDog(bool barking) {
  ShapeBuilder b;
  const float lift = barking ? 0.02f : 0;
  // Tail, wagging up behind.
  const Vec2 tail[] = {{0.14f, 0.0f}, {0.19f, 0.05f}, {0.21f, barking ? 0.12f : 0.10f}};
  b.Stroke(tail, 0.05f, kInk).Stroke(tail, 0.028f, kFurDark);
  // Far legs darker, behind the body; near legs in front.
  Leg(b, -0.05f, -0.04f, kFurDark);
  Leg(b, 0.10f, -0.04f, kFurDark);
  Outlined(b, {0.03f, -0.02f}, {0.14f, 0.075f}, kFur);
  Leg(b, -0.09f, -0.05f, kFur);
  Leg(b, 0.06f, -0.05f, kFur);
  b.Ellipse({0.05f, -0.05f}, {0.09f, 0.03f}, {1, 1, 1, 0.12f}, 20);  // belly light
  // Head and muzzle.
  const Vec2 head{-0.09f, 0.05f + lift};
  Outlined(b, head, {0.08f, 0.075f}, kFur);
  Outlined(b, {-0.155f, 0.02f + lift}, {0.05f, 0.036f}, kMuzzle, 20);
  if (barking) {
    // The open jaw: a dark mouth with the tongue in it, below the muzzle.
    const Vec2 mouth[] = {{-0.20f, 0.0f + lift}, {-0.12f, 0.0f + lift}, {-0.19f, -0.055f + lift}};
    b.Polygon(mouth, kInk);
    b.Ellipse({-0.165f, -0.03f + lift}, {0.02f, 0.013f}, kTongue, 12);
  } else {
    b.Arc({-0.15f, 0.0f}, 0.02f, 200, 320, 0.01f, kInk, 8);
  }
  b.Circle({-0.20f, 0.035f + lift}, 0.018f, kInk, 12);  // nose
  b.Circle({-0.10f, 0.075f + lift}, 0.014f, kInk, 12);  // eye
  b.Circle({-0.104f, 0.08f + lift}, 0.005f, kWhite, 6);
  b.Arc({-0.10f, 0.10f + lift}, 0.02f, 40, 140, 0.01f, kInk, 6);  // brow, frowning when barking
  // The ear: flopped down at rest, pricked up when barking.
  if (barking) {
    const Vec2 ear[] = {{-0.07f, 0.10f + lift}, {-0.02f, 0.20f + lift}, {-0.01f, 0.08f + lift}};
    b.Polygon(ear, kFurDark);
  } else {
    const Vec2 ear[] = {{-0.07f, 0.11f}, {-0.01f, 0.10f}, {-0.03f, 0.0f}};
    b.Polygon(ear, kFurDark);
  }
  // Collar with a tag.
  const Vec2 collar[] = {{-0.05f, -0.01f + lift * 0.5f}, {-0.02f, 0.06f + lift * 0.5f}};
  b.Stroke(collar, 0.026f, kCollar);
  b.Circle({-0.045f, -0.02f}, 0.014f, GameArt::kGold, 10);
  return b.Build();
}

Sprite MakePupBody() {
  ShapeBuilder b;
  const Vec2 tail[] = {{0.13f, -0.01f}, {0.18f, 0.02f}, {0.2f, 0.07f}};
  b.Stroke(tail, 0.045f, kInk).Stroke(tail, 0.022f, kPup);
  Outlined(b, {0.03f, -0.035f}, {0.13f, 0.07f}, kPup);
  b.Ellipse({0.07f, -0.01f}, {0.05f, 0.033f}, kPatch, 18);  // a spot on the back
  b.Ellipse({0.0f, -0.07f}, {0.03f, 0.02f}, kPatch, 14);
  // A big round head: it is a pup.
  Outlined(b, {-0.09f, 0.045f}, {0.09f, 0.085f}, kPup, 32);
  b.Ellipse({-0.06f, 0.08f}, {0.035f, 0.03f}, kPatch, 16);  // patch round the eye
  Outlined(b, {-0.16f, 0.01f}, {0.045f, 0.033f}, kPup, 20);
  b.Circle({-0.20f, 0.025f}, 0.018f, kInk, 12);  // nose
  b.Circle({-0.085f, 0.07f}, 0.018f, kInk, 12);   // eye
  b.Circle({-0.09f, 0.077f}, 0.006f, kWhite, 6);
  b.Ellipse({-0.15f, -0.025f}, {0.016f, 0.02f}, kTongue, 10);  // tongue out
  // Ears: both floppy and black.
  const Vec2 earFar[] = {{-0.03f, 0.11f}, {0.03f, 0.09f}, {0.01f, 0.0f}};
  b.Polygon(earFar, kPatch);
  const Vec2 ear[] = {{-0.10f, 0.125f}, {-0.04f, 0.12f}, {-0.05f, 0.02f}};
  b.Polygon(ear, kPatch);
  return b.Build();
}

Sprite MakePupLegs() {
  ShapeBuilder b;
  // From the feet up to the body's middle: a lag of up to 0.1 below the body still shows no gap.
  for (float x : {-0.09f, -0.04f, 0.06f, 0.11f}) Leg(b, x, 0.0f, kPup);
  return b.Build();
}

}  // namespace

const Sprite& DogArt::DogIdle() {
  static const Sprite s = MakeDog(false);
  return s;
}
const Sprite& DogArt::DogBark() {
  static const Sprite s = MakeDog(true);
  return s;
}
const Sprite& DogArt::PupBody() {
  static const Sprite s = MakePupBody();
  return s;
}
const Sprite& DogArt::PupLegs() {
  static const Sprite s = MakePupLegs();
  return s;
}
const Sprite& DogArt::BarkLine() {
  static const Sprite s = [] {
    const Vec2 line[] = {{0, 0.08f}, {0, 0.2f}};
    return ShapeBuilder().Stroke(line, 0.032f, kWhite).Build();
  }();
  return s;
}
const Sprite& DogArt::Bubble() {
  static const Sprite s = [] {
    ShapeBuilder b;
    const Vec2 tail[] = {{-0.14f, -0.1f}, {-0.02f, -0.1f}, {-0.2f, -0.22f}};
    const Vec2 size = kBubbleSize;
    b.RoundedRect({0, 0}, {size.x + 0.03f, size.y + 0.03f}, 0.1f, kInk);
    const Vec2 tailRim[] = {{-0.16f, -0.1f}, {0.0f, -0.1f}, {-0.23f, -0.245f}};
    b.Polygon(tailRim, kInk);
    b.RoundedRect({0, 0}, size, 0.09f, kWhite);
    b.Polygon(tail, kWhite);
    return b.Build();
  }();
  return s;
}

}  // namespace hm
