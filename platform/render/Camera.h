// An orthographic camera looking down -z at the x-y plane; it shows what is around its object's
// position, so moving the object moves the view. `orthographicSize` is half the visible height.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/RenderRegistry.h"

namespace hm {

class Camera : public Behaviour<Camera> {
 public:
  /// Half the height of the view, world units; the width follows the screen's aspect.
  float orthographicSize = 5;
  /// The colour the frame is cleared to.
  Rgba backgroundColor{0.1f, 0.1f, 0.12f, 1};

  /// The first enabled camera, or null.
  static Camera* main();

  /// World units per screen pixel at the current screen size.
  float UnitsPerPixel() const;
  /// Pixels, origin bottom-left; z is kept.
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  /// The visible world rectangle.
  Vec2 ViewMin() const;
  Vec2 ViewMax() const;

  void OnEnable() override { RenderRegistry::Add(RenderRegistry::Get().cameras, this); }
  void OnDisable() override { RenderRegistry::Remove(RenderRegistry::Get().cameras, this); }
  ~Camera() override { RenderRegistry::Remove(RenderRegistry::Get().cameras, this); }
};

}  // namespace hm
