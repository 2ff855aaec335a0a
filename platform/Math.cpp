/*
 * Hue conversion and angle difference, both stateless and both accepting input beyond one turn.
 */
#include "platform/Math.h"

namespace hm::Mathf {

Rgba HSVToRGB(float h, float s, float v) {
  if (s <= 0) return {v, v, v, 1};
  float hh = h - std::floor(h);  // hue wraps
  float sector = hh * 6.0f;
  int i = static_cast<int>(sector);
  float f = sector - static_cast<float>(i);
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // A tiny negative hue can round to hh = 1, giving i = 6; the modulo sends it back to red.
  switch (i % 6) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
  }
}

float DeltaAngle(float current, float target) {
  float d = std::fmod(target - current, 360.0f);
  // fmod keeps the sign: 350 to 10 gives -340, then 20.
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

}  // namespace hm::Mathf
