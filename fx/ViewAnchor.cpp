/*
 * Recomputes a local position from the screen's current size, leaving depth as it was set.
 */
#include "fx/ViewAnchor.h"

#include "platform/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"

namespace hm {

void ViewAnchor::Place() {
  if (!view) return;
  const int w = Screen::width(), h = Screen::height();
  const float halfH = view->HalfHeight(w, h);
  // Half width follows the aspect ratio: 800x400 with halfH 5 gives 10; a zero height counts as
  // square, avoiding division by zero.
  const float halfW = h > 0 ? halfH * static_cast<float>(w) / static_cast<float>(h) : halfH;
  const Vec3 l = transform().localPosition();
  transform().SetLocalPosition({viewFraction.x * halfW + offset.x, viewFraction.y * halfH + offset.y, l.z});
}

}  // namespace hm
