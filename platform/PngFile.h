// PNG pictures without an image library: the size from a file's header (what the share checks before it
// hands a capture over) and an encoder for pictures the game paints itself. The encoder stores its data
// uncompressed: the pictures are small and made once.
#pragma once

#include <cstdint>
#include <vector>

namespace hm {

class PngFile {
 public:
  PngFile() = delete;
  /// Width and height from a PNG's header; false when `png` does not start as a PNG does.
  static bool Size(const std::vector<unsigned char>& png, int& width, int& height);
  /// `rgba` holds `width` x `height` pixels, four bytes each, top row first.
  static std::vector<unsigned char> Encode(const std::vector<uint8_t>& rgba, int width, int height);
};

}  // namespace hm
