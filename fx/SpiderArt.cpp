#include "fx/SpiderArt.h"

#include <array>

#include "fx/GameArt.h"
#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kWhite{1, 1, 1, 1};
constexpr Rgba kInk = GameArt::kInk;
constexpr Rgba kStone{0.43f, 0.44f, 0.52f, 1};
constexpr Rgba kStoneDark{0.30f, 0.31f, 0.38f, 1};
constexpr Rgba kOpening{0.04f, 0.04f, 0.07f, 1};
constexpr Rgba kFang{0.96f, 0.94f, 0.88f, 1};
constexpr float kRim = 0.014f;  // the dark rim round body and head, as on the dogs

struct Breed {
  Rgba body, legs, mark;  // the mark: the pattern on the abdomen
  float scale;
};
constexpr Breed kBreed[SpiderArt::kBreeds] = {
    // A violet body on dark legs: an all-dark spider vanished against the night sky on a small screen.
    {{0.40f, 0.29f, 0.54f, 1}, {0.12f, 0.09f, 0.16f, 1}, {0.93f, 0.86f, 1.0f, 1}, 0.9f},  // small, quick
    {{0.55f, 0.22f, 0.14f, 1}, {0.32f, 0.12f, 0.08f, 1}, {0.98f, 0.78f, 0.22f, 1}, 1.1f},  // big, slow
};

Vec2 S(Vec2 p, float s) { return {p.x * s, p.y * s}; }

// A body part with a dark rim, so it stands out from the legs and the sky.
void Part(ShapeBuilder& b, Vec2 c, Vec2 r, Rgba fill) {
  b.Ellipse(c, {r.x + kRim, r.y + kRim}, kInk, 32);
  b.Ellipse(c, r, fill, 32);
}

// Eight legs, four a side, each a stroke through hip, knee and foot (right side; the left mirrors it).
void Legs(ShapeBuilder& b, const std::array<std::array<Vec2, 3>, 4>& right, float width, Rgba color, float s) {
  for (const auto& leg : right)
    for (float side : {-1.0f, 1.0f}) {
      const Vec2 pts[] = {S({leg[0].x * side, leg[0].y}, s), S({leg[1].x * side, leg[1].y}, s),
                          S({leg[2].x * side, leg[2].y}, s)};
      b.Stroke(pts, width * s, color);
    }
}

void Eyes(ShapeBuilder& b, Vec2 c, float s, bool angry) {
  for (float side : {-1.0f, 1.0f}) {
    b.Circle(c + S({0.045f * side, 0.01f}, s), 0.034f * s, kWhite, 14);
    b.Circle(c + S({0.048f * side, angry ? 0.0f : -0.005f}, s), 0.017f * s, kInk, 10);
  }
  if (angry)  // brows
    for (float side : {-1.0f, 1.0f}) {
      const Vec2 brow[] = {c + S({0.015f * side, 0.045f}, s), c + S({0.08f * side, 0.06f}, s)};
      b.Stroke(brow, 0.016f * s, kInk);
    }
}

Sprite MakeIdle(int breed) {
  const Breed& k = kBreed[breed];
  const float s = k.scale;
  ShapeBuilder b;
  // Legs folded under the body as it hangs.
  Legs(b,
       {{{{{0.08f, 0.08f}, {0.30f, 0.20f}, {0.36f, 0.02f}}},
         {{{0.09f, 0.03f}, {0.33f, 0.08f}, {0.38f, -0.12f}}},
         {{{0.09f, -0.03f}, {0.30f, -0.04f}, {0.33f, -0.24f}}},
         {{{0.07f, -0.08f}, {0.22f, -0.14f}, {0.24f, -0.32f}}}}},
       0.035f, k.legs, s);
  Part(b, S({0, 0.08f}, s), S({0.17f, 0.15f}, s), k.body);  // abdomen, nearest the thread
  const Vec2 stripe[] = {S({0, 0.18f}, s), S({0, 0.0f}, s)};
  b.Stroke(stripe, 0.03f * s, k.mark);
  b.Arc(S({-0.05f, 0.12f}, s), 0.08f * s, 100, 170, 0.025f * s, {1, 1, 1, 0.25f}, 8);
  Part(b, S({0, -0.1f}, s), S({0.1f, 0.1f}, s), k.body);  // head
  Eyes(b, S({0, -0.09f}, s), s, false);
  return b.Build();
}

Sprite MakeAttack(int breed) {
  const Breed& k = kBreed[breed];
  const float s = k.scale;
  ShapeBuilder b;
  // Legs spread round the box (half a unit across, centred here) and gripping its sides.
  Legs(b,
       {{{{{0.06f, 0.34f}, {0.36f, 0.50f}, {0.40f, 0.18f}}},
         {{{0.08f, 0.30f}, {0.44f, 0.36f}, {0.42f, 0.02f}}},
         {{{0.08f, 0.26f}, {0.46f, 0.18f}, {0.40f, -0.14f}}},
         {{{0.06f, 0.22f}, {0.40f, 0.00f}, {0.34f, -0.30f}}}}},
       0.04f, k.legs, s);
  Part(b, S({0, 0.44f}, s), S({0.16f, 0.13f}, s), k.body);
  const Vec2 stripe[] = {S({0, 0.53f}, s), S({0, 0.37f}, s)};
  b.Stroke(stripe, 0.03f * s, k.mark);
  Part(b, S({0, 0.29f}, s), S({0.1f, 0.1f}, s), k.body);
  Eyes(b, S({0, 0.31f}, s), s, true);
  // Fangs over the box's top edge.
  for (float side : {-1.0f, 1.0f}) {
    const Vec2 fang[] = {S({0.015f * side, 0.22f}, s), S({0.05f * side, 0.22f}, s), S({0.03f * side, 0.17f}, s)};
    b.Polygon(fang, kFang);
  }
  return b.Build();
}

Sprite MakeHole() {
  ShapeBuilder b;
  const Vec2 r = SpiderArt::kOpeningRadii;
  auto at = [&](float x, float y) { return Vec2{x * r.x, y * r.y}; };  // in units of the opening's radii
  // Chips of stone sticking out of the rim, then the rim, then the dark opening.
  const Vec2 chips[][3] = {{at(-1.0f, 0.45f), at(-1.42f, 0.75f), at(-0.86f, 0.88f)},
                           {at(0.88f, 0.66f), at(1.38f, 0.52f), at(1.04f, 0.16f)},
                           {at(-0.58f, -0.94f), at(-0.76f, -1.3f), at(-0.30f, -1.1f)},
                           {at(0.18f, 1.08f), at(0.40f, 1.42f), at(0.56f, 0.98f)}};
  for (const auto& c : chips) b.Polygon(c, kStone);
  b.Ellipse({0, 0}, r + Vec2{0.07f, 0.07f}, kStone, 40);
  b.Arc({0, 0}, r.y + 0.04f, 200, 340, 0.04f, kStoneDark, 14);
  b.Ellipse({0, 0}, r, kOpening, 40);
  // Hairline cracks running off the rim.
  const Vec2 c1[] = {at(-1.1f, -0.12f), at(-1.3f, -0.3f), at(-1.45f, -0.22f)};
  const Vec2 c2[] = {at(1.08f, -0.3f), at(1.28f, -0.6f)};
  const Vec2 c3[] = {at(-0.12f, 1.12f), at(-0.2f, 1.4f), at(-0.08f, 1.55f)};
  b.Stroke(c1, 0.025f, kStoneDark).Stroke(c2, 0.025f, kStoneDark).Stroke(c3, 0.025f, kStoneDark);
  return b.Build();
}

Sprite MakeVideoMark() {
  ShapeBuilder b;
  b.RoundedRect({0, 0}, {0.34f, 0.24f}, 0.06f, kInk);
  b.RoundedRect({0, 0}, {0.28f, 0.18f}, 0.04f, GameArt::kGold);
  const Vec2 play[] = {{-0.04f, -0.06f}, {0.07f, 0}, {-0.04f, 0.06f}};
  b.Polygon(play, kWhite);
  return b.Build();
}

Sprite MakeBubble() {
  ShapeBuilder b;
  // Outline first, then the fill; the tail points down and to the left, towards the speaker.
  const Vec2 tailOut[] = {{-0.30f, -0.18f}, {-0.46f, -0.50f}, {-0.08f, -0.20f}};
  const Vec2 tailIn[] = {{-0.27f, -0.17f}, {-0.42f, -0.44f}, {-0.11f, -0.18f}};
  b.Polygon(tailOut, kInk);
  b.RoundedRect({0, 0.06f}, {1.0f, 0.56f}, 0.2f, kInk);
  b.RoundedRect({0, 0.06f}, {0.96f, 0.52f}, 0.18f, kWhite);
  b.Polygon(tailIn, kWhite);
  return b.Build();
}

}  // namespace

const Sprite& SpiderArt::Idle(int breed) {
  static const Sprite s[kBreeds] = {MakeIdle(0), MakeIdle(1)};
  return s[breed < 0 || breed >= kBreeds ? 0 : breed];
}
const Sprite& SpiderArt::Attack(int breed) {
  static const Sprite s[kBreeds] = {MakeAttack(0), MakeAttack(1)};
  return s[breed < 0 || breed >= kBreeds ? 0 : breed];
}
const Sprite& SpiderArt::Hole() {
  static const Sprite s = MakeHole();
  return s;
}
const Sprite& SpiderArt::HoleMask() {
  static const Sprite s = ShapeBuilder().Ellipse({0, 0}, kOpeningRadii, {1, 1, 1, 1}, 40).Build();
  return s;
}
const Sprite& SpiderArt::VideoMark() {
  static const Sprite s = MakeVideoMark();
  return s;
}
const Sprite& SpiderArt::Bubble() {
  static const Sprite s = MakeBubble();
  return s;
}

}  // namespace hm
