#include "fx/SpikeArt.h"

#include "platform/render/Shapes.h"

namespace hm {
namespace {

constexpr Rgba kSteel{0.80f, 0.83f, 0.88f, 1};
constexpr Rgba kSteelDark{0.52f, 0.56f, 0.63f, 1};
constexpr Rgba kTip{0.93f, 0.36f, 0.36f, 1};

Sprite MakeRow() {
  ShapeBuilder b;
  constexpr float w = SpikeArt::kWidth, h = SpikeArt::kHeight;
  constexpr int kTeeth = 3;
  const float tooth = w / kTeeth;
  b.RoundedRect({0, -0.12f}, {w, 0.28f}, 0.02f, kSteelDark);  // the plate, mostly in the step
  for (int i = 0; i < kTeeth; ++i) {
    const float x0 = -w / 2 + tooth * static_cast<float>(i);
    const float mid = x0 + tooth / 2;
    // Lit left face, shaded right face: the teeth read as solid points at a glance.
    const Vec2 lit[] = {{x0, 0}, {mid, 0}, {mid, h}};
    const Vec2 shade[] = {{mid, 0}, {x0 + tooth, 0}, {mid, h}};
    b.Polygon(lit, kSteel).Polygon(shade, kSteelDark);
    const Vec2 tip[] = {{mid - 0.018f, h - 0.05f}, {mid + 0.018f, h - 0.05f}, {mid, h}};
    b.Polygon(tip, kTip);  // a warm tip: what hurts is marked
  }
  return b.Build();
}

}  // namespace

const Sprite& SpikeArt::Row() {
  static const Sprite s = MakeRow();
  return s;
}

const Sprite& SpikeArt::Slot() {
  // From the tread line's middle up to above the tips; a little wider than the row.
  static const Sprite s =
      ShapeBuilder().RoundedRect({0, 0.25f}, {SpikeArt::kWidth + 0.04f, 0.5f}, 0, {1, 1, 1, 1}).Build();
  return s;
}

const Sprite& SpikeArt::Groove() {
  static const Sprite s =
      ShapeBuilder().RoundedRect({0, 0}, {SpikeArt::kWidth + 0.02f, 0.03f}, 0.015f, {0.10f, 0.09f, 0.12f, 0.85f}).Build();
  return s;
}

}  // namespace hm
