/*
 * Converts between screen pixels and world units around the camera's position. HalfHeight fixes
 * the visible height, UnitsPerPixel turns it into one scale for both axes, and the point
 * conversions and view corners build on that.
 */
#include "platform/render/Camera.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/render/Screen.h"

namespace hm {

Camera* Camera::main() {
  auto& cams = RenderRegistry::Get().cameras;
  return cams.empty() ? nullptr : cams.front();
}

// A size of 0 or less counts as 1. With size 5 and minHalfWidth 4, a 400 x 800 target needs 4 *
// 800 / 400 = 8, so the half height grows from 5 to 8.
float Camera::HalfHeight(int width, int height) const {
  float half = orthographicSize > 0 ? orthographicSize : 1.0f;
  if (width > 0 && height > 0) half = std::max(half, minHalfWidth * static_cast<float>(height) / static_cast<float>(width));
  return half;
}

float Camera::UnitsPerPixel() const {
  return 2.0f * HalfHeight(Screen::width(), Screen::height()) / static_cast<float>(Screen::height());
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec3 c = transform().position();
  float ppu = 1.0f / UnitsPerPixel();
  return {(world.x - c.x) * ppu + Screen::width() * 0.5f, (world.y - c.y) * ppu + Screen::height() * 0.5f, world.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
  Vec3 c = transform().position();
  float upp = UnitsPerPixel();
  return {(screen.x - Screen::width() * 0.5f) * upp + c.x, (screen.y - Screen::height() * 0.5f) * upp + c.y, screen.z};
}

Vec2 Camera::ViewMin() const { return ScreenToWorldPoint({0, 0, 0}).xy(); }
Vec2 Camera::ViewMax() const {
  return ScreenToWorldPoint({static_cast<float>(Screen::width()), static_cast<float>(Screen::height()), 0}).xy();
}

}  // namespace hm
