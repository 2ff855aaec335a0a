// The home-screen icon, painted from the game's own art: the cat looking out of its box on a step, on
// the night sky. The art is one group, big enough to read at 48 pixels. A maskable icon keeps it inside
// the central circle of 80% of the width (what any launcher's mask leaves), the sky running to the edges;
// the plain icon lets it fill more of the square. Painted four times over and averaged, so edges are
// smooth at any size.
#pragma once

#include <cstdint>
#include <vector>

namespace hm {

class IconArt {
 public:
  IconArt() = delete;
  /// The radius, as a share of the width, that a maskable icon's art stays inside.
  static constexpr float kSafeRadius = 0.4f;
  /// The same for the plain icon.
  static constexpr float kPlainRadius = 0.48f;
  /// RGBA pixels, top row first, `size` x `size`.
  static std::vector<uint8_t> Paint(int size, bool maskable);
  /// The sky alone, as Paint draws it behind the art (for telling the art from its background).
  static std::vector<uint8_t> PaintSky(int size);
};

}  // namespace hm
