/*
 * Turns a font file into one alpha atlas and a table of glyph quads. BakeFont reads and checks the
 * file, packs the glyphs, adds a solid block, then converts the packer's boxes to the y-up form of
 * Font. `out` is written only once packing has succeeded, so a failed bake leaves it as it was.
 */
#include "platform/gl/FontBaker.h"

#include <cstdio>
#include <filesystem>
#include <vector>

// stb is compiled into libstb; only the declarations here. rect_pack must come first.
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "platform/FileIO.h"
#include "platform/Log.h"

namespace hm {

std::string DefaultFontPath() {
  const char* candidates[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
  };
  // The first file found wins, so bold is preferred; with the error code a failed lookup counts as
  // absent instead of throwing.
  for (const char* c : candidates) {
    std::error_code ec;
    if (std::filesystem::exists(c, ec)) return c;
  }
  return {};
}

bool BakeFont(const std::string& path, float pixelSize, Font& out) {
  // The largest DejaVu face is under 1 MB; CJK faces reach about 20 MB.
  FileRead data = FileIO::Read(path, 64 * 1024 * 1024);
  if (!data.ok() || data.bytes.empty()) {
    Log::Write("Font not readable: " + (data.ok() ? path + " is empty" : data.error));
    return false;
  }
  const unsigned char* bytes = data.bytes.data();
  stbtt_fontinfo info;
  if (!stbtt_InitFont(&info, bytes, stbtt_GetFontOffsetForIndex(bytes, 0))) {
    Log::Write("Font not usable: " + path);
    return false;
  }
  const int width = 1024, packHeight = 512, solidRows = 4, height = packHeight + solidRows;
  std::vector<uint8_t> pixels(static_cast<size_t>(width * height), 0);
  const int count = Font::kLast - Font::kFirst + 1;
  std::vector<stbtt_packedchar> chars(static_cast<size_t>(count));
  stbtt_pack_context pack;
  // The packer is told of only the first 512 rows, so no glyph can land in the solid rows below.
  if (!stbtt_PackBegin(&pack, pixels.data(), width, packHeight, width, 1, nullptr)) return false;
  stbtt_PackSetOversampling(&pack, 2, 2);
  int ok = stbtt_PackFontRange(&pack, bytes, 0, pixelSize, Font::kFirst, count, chars.data());
  stbtt_PackEnd(&pack);
  if (!ok) {
    Log::Write("Font atlas too small for " + path);
    return false;
  }
  // A solid block below the glyphs: untextured shapes sample it, so they batch with text.
  for (int y = packHeight; y < height; ++y)
    for (int x = 0; x < 8; ++x) pixels[static_cast<size_t>(y * width + x)] = 255;

  // Font units to pixels, such that ascent minus descent comes to pixelSize; descent is normally
  // negative.
  float scale = stbtt_ScaleForPixelHeight(&info, pixelSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  out.pixelSize = pixelSize;
  out.ascent = static_cast<float>(ascent) * scale;
  out.descent = static_cast<float>(descent) * scale;
  out.lineGap = static_cast<float>(gap) * scale;
  const float fw = static_cast<float>(width), fh = static_cast<float>(height);
  for (int i = 0; i < count; ++i) {
    const stbtt_packedchar& c = chars[static_cast<size_t>(i)];
    Glyph& g = out.glyphs[static_cast<size_t>(i)];
    // stb measures y downwards; ours goes up from the baseline.
    g.x0 = c.xoff;
    g.x1 = c.xoff2;
    // A box from yoff -10 to yoff2 2 becomes y0 -2 and y1 10; v0 takes the lower atlas edge to
    // match.
    g.y0 = -c.yoff2;
    g.y1 = -c.yoff;
    g.u0 = c.x0 / fw;
    g.u1 = c.x1 / fw;
    g.v0 = c.y1 / fh;
    g.v1 = c.y0 / fh;
    g.advance = c.xadvance;
  }
  out.atlasWidth = width;
  out.atlasHeight = height;
  out.atlas = std::move(pixels);
  // The middle of the 8 by 4 block, (4, 514), where linear filtering touches only 255s.
  out.solidUV = {4.0f / fw, (packHeight + 2.0f) / fh};
  return true;
}

}  // namespace hm
