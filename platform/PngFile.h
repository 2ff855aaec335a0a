// PNG pictures: the size from a file's header (what the share checks before it hands a capture over) and
// the one encoder, stb_image_write's, for the record capture and the pictures the game paints itself.
#pragma once

#include <cstdint>
#include <vector>

namespace hm {

class PngFile {
 public:
  PngFile() = delete;
  /// Width and height from a PNG's header; false when `png` does not start as a PNG does.
  static bool Size(const std::vector<unsigned char>& png, int& width, int& height);
  /// `rgba` holds `width` x `height` pixels, four bytes each, top row first. Empty when it cannot be
  /// encoded (no pixels, or fewer bytes than the size needs).
  static std::vector<unsigned char> Encode(const std::vector<uint8_t>& rgba, int width, int height);
};

}  // namespace hm
