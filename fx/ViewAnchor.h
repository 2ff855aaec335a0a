// Keeps a child of the camera at the same place on the screen whatever the window's shape: a narrow
// window shows more height, and a fixed offset would slide the object down into what the HUD lays out
// there (the sun onto the title card). Its place is a fraction of the view's half extents from the view's
// centre, plus a fixed offset in world units.
#pragma once

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"

namespace hm {

class Camera;

class ViewAnchor : public Behaviour<ViewAnchor> {
 public:
  /// The camera whose view it keeps its place in (its parent).
  Ref<Camera> view;
  /// The place, as fractions of the view's half width and half height from its centre (-1..1).
  Vec2 viewFraction{0, 0};
  /// Added to the place, world units.
  Vec2 offset{0, 0};

  /// Moves the object into its place for the current screen (every frame, and when set up).
  void Place();
  void Start() override { Place(); }
  void Update() override { Place(); }
  void RemapReferences(const CloneMap& map) override { view.Remap(map); }
};

}  // namespace hm
