/*
 * Reads the size out of a PNG header and writes RGBA pixels as a complete PNG. Encode builds the
 * file front to back in one buffer: signature, IHDR, one IDAT, then an empty IEND, with Chunk
 * framing and checksumming each of them. The pixel rows are first gathered into a raw buffer,
 * which is then wrapped as a zlib stream of stored blocks.
 */
#include "platform/PngFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace hm {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Returns the running register without the final inversion, which Chunk applies. The lookup table
// is built on the first call.
uint32_t Crc(const unsigned char* p, size_t n, uint32_t crc = 0xffffffffu) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
  return crc;
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

uint32_t Get32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

void Chunk(std::vector<unsigned char>& out, std::string_view type, const std::vector<unsigned char>& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  // Taken after the length field is written, because a chunk's CRC covers its type and data but
  // not its length.
  const size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  Put32(out, Crc(&out[start], out.size() - start) ^ 0xffffffffu);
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
  std::vector<unsigned char> out(kSignature, kSignature + 8);
  std::vector<unsigned char> header;
  Put32(header, static_cast<uint32_t>(width));
  Put32(header, static_cast<uint32_t>(height));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  Chunk(out, "IHDR", header);

  // The rows, each after its filter byte (none), as stored deflate blocks of at most 65535 bytes.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<unsigned char> raw;
  raw.reserve((row + 1) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    const auto* p = rgba.data() + static_cast<size_t>(y) * row;
    raw.insert(raw.end(), p, p + row);
  }
  std::vector<unsigned char> z = {0x78, 0x01};
  uint32_t a = 1, b = 0;  // Adler-32 of the raw bytes
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  size_t at = 0;
  // Runs once even for empty input, since a deflate stream needs a final block. With 70000 raw
  // bytes it writes 65535 and then 4465, and only the second is marked last.
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    // The length goes low byte first, followed by its ones' complement: 4465 is 0x1171, giving 71
    // 11 8e ee.
    z.push_back(static_cast<unsigned char>(n & 0xff));
    z.push_back(static_cast<unsigned char>(n >> 8));
    z.push_back(static_cast<unsigned char>(~n & 0xff));
    z.push_back(static_cast<unsigned char>((~n >> 8) & 0xff));
    z.insert(z.end(), raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + n));
    at += n;
  } while (at < raw.size());
  Put32(z, (b << 16) | a);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

}  // namespace hm
