// An orthographic camera looking down -z at the x-y plane; it shows what is around its object's
// position, so moving the object moves the view. `orthographicSize` is half the visible height, unless
// the screen is so narrow that the view would be less than `minHalfWidth` across each side of centre:
// then the view keeps that width and shows more height, so a narrow window never crops the sides.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/render/RenderRegistry.h"

namespace hm {

class Camera : public Behaviour<Camera> {
 public:
  /// Half the height of the view, world units; the width follows the screen's aspect.
  float orthographicSize = 5;
  /// Half the narrowest view width allowed, world units (0: none). Below this the height grows instead.
  float minHalfWidth = 0;
  /// The colour the frame is cleared to.
  Rgba backgroundColor{0.1f, 0.1f, 0.12f, 1};

  /// The first enabled camera, or null.
  static Camera* main();

  /// Half the visible height, world units, for a target of `width` x `height` pixels.
  float HalfHeight(int width, int height) const;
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
