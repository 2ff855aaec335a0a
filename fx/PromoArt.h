// The game's promotional picture, painted from its own art without a renderer: the box with the cat's
// head on the staircase under the night sky, a few coins ahead. Made once per process, as PNG bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace hm {

class PromoArt {
 public:
  PromoArt() = delete;
  static constexpr int kSize = 512;
  /// The picture's RGBA pixels, top row first (kSize x kSize).
  static std::vector<uint8_t> Paint();
  /// Paint() as a PNG.
  static const std::vector<unsigned char>& Png();
};

}  // namespace hm
