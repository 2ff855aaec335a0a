#include "fx/SawArt.h"

#include <cmath>

#include "fx/GameArt.h"
#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kSteel{0.80f, 0.83f, 0.88f, 1};
constexpr Rgba kSteelDark{0.52f, 0.56f, 0.63f, 1};
constexpr Rgba kEdge{0.95f, 0.97f, 1.0f, 1};

Sprite MakeBlade() {
  ShapeBuilder b;
  constexpr int kTeeth = 12;
  constexpr float kPi = 3.14159265f;
  // Teeth first, so the disc covers their roots. Each leans against the clockwise turn: the cutting
  // edge faces the way the blade goes.
  for (int i = 0; i < kTeeth; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / kTeeth;
    const float a1 = a0 + 2 * kPi / kTeeth;
    const float r0 = SawArt::kBodyRadius - 0.02f;
    const Vec2 tooth[] = {{r0 * std::cos(a0), r0 * std::sin(a0)},
                          {r0 * std::cos(a1), r0 * std::sin(a1)},
                          {SawArt::kToothRadius * std::cos(a0), SawArt::kToothRadius * std::sin(a0)}};
    b.Polygon(tooth, kSteelDark);
  }
  b.Circle({0, 0}, SawArt::kBodyRadius, kSteel, 36);
  b.Arc({0, 0}, SawArt::kBodyRadius - 0.03f, 20, 140, 0.018f, kEdge, 12);  // a glint
  // Three slots round the hub: a still blade shows them, a spinning one blurs them.
  for (int i = 0; i < 3; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 3 + 0.3f;
    const Vec2 slot[] = {{0.06f * std::cos(a), 0.06f * std::sin(a)}, {0.12f * std::cos(a), 0.12f * std::sin(a)}};
    b.Stroke(slot, 0.035f, kSteelDark);
  }
  b.Circle({0, 0}, 0.05f, GameArt::kInk, 16);
  b.Circle({0, 0}, 0.02f, kSteel, 10);
  return b.Build();
}

}  // namespace

const Sprite& SawArt::Blade() {
  static const Sprite s = MakeBlade();
  return s;
}

}  // namespace hm
