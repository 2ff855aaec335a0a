#include "platform/PngFile.h"

#include <stb/stb_image_write.h>

#include <cstring>

namespace hm {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t Get32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

}  // namespace

bool PngFile::Size(const std::vector<unsigned char>& png, int& width, int& height) {
  // Signature, then the IHDR chunk: length 13, type, width, height.
  if (png.size() < 8 + 8 + 13 + 4 || std::memcmp(png.data(), kSignature, 8) != 0) return false;
  if (Get32(&png[8]) != 13 || std::memcmp(&png[12], "IHDR", 4) != 0) return false;
  const uint32_t w = Get32(&png[16]), h = Get32(&png[20]);
  // Above 2^31-1 the casts below would not fit an int. The outputs are written only once every
  // check has passed.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

std::vector<unsigned char> PngFile::Encode(const std::vector<uint8_t>& rgba, int width, int height) {
  std::vector<unsigned char> out;
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return out;
  auto collect = [](void* into, void* data, int size) {
    auto* bytes = static_cast<unsigned char*>(data);
    auto* vec = static_cast<std::vector<unsigned char>*>(into);
    vec->insert(vec->end(), bytes, bytes + size);
  };
  // stb's deflate with its per-row filters: a picture of the game is a fraction of its raw size.
  if (!stbi_write_png_to_func(collect, &out, width, height, 4, rgba.data(), width * 4)) out.clear();
  return out;
}

}  // namespace hm
