#include "platform/render/Camera.h"

#include "platform/GameObject.h"
#include "platform/render/Screen.h"

namespace hm {

Camera* Camera::main() {
  auto& cams = RenderRegistry::Get().cameras;
  return cams.empty() ? nullptr : cams.front();
}

float Camera::UnitsPerPixel() const {
  return 2.0f * orthographicSize / static_cast<float>(Screen::height());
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
