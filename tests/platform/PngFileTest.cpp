// The PNG encoder against an independent decoder, and the header check the share relies on.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <vector>

#include "platform/PngFile.h"

namespace hm {
namespace {

TEST(PngFile, WhatItEncodesDecodesToTheSamePixelsAtEverySize) {
  // 1x1; a row wider than a stored block holds; a picture over several blocks with a partial last one.
  const std::pair<int, int> sizes[] = {{1, 1}, {17000, 1}, {300, 200}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7 + i / 4);
    const std::vector<unsigned char> png = PngFile::Encode(rgba, w, h);
    int dw = 0, dh = 0, channels = 0;
    unsigned char* decoded = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &dw, &dh, &channels, 4);
    ASSERT_NE(decoded, nullptr) << stbi_failure_reason();
    EXPECT_EQ(dw, w);
    EXPECT_EQ(dh, h);
    EXPECT_TRUE(std::equal(rgba.begin(), rgba.end(), decoded));
    stbi_image_free(decoded);
    int sw = 0, sh = 0;
    ASSERT_TRUE(PngFile::Size(png, sw, sh));
    EXPECT_EQ(sw, w);
    EXPECT_EQ(sh, h);
  }
}

// Pictures of the game (flat colours, gradients) come out at a small part of their raw size; nothing is
// made of pixels that are not there.
TEST(PngFile, APictureIsStoredCompressedAndNoPixelsGiveNoFile) {
  const int w = 512, h = 512;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<uint8_t>(y / 2);
      p[1] = x < w / 2 ? 40 : 200;
      p[2] = 90;
      p[3] = 255;
    }
  const std::vector<unsigned char> png = PngFile::Encode(rgba, w, h);
  ASSERT_FALSE(png.empty());
  EXPECT_LT(png.size(), rgba.size() / 20) << png.size() << " bytes for " << rgba.size() << " raw";
  EXPECT_TRUE(PngFile::Encode({}, 0, 0).empty());
  EXPECT_TRUE(PngFile::Encode(std::vector<uint8_t>(15), 2, 2).empty()) << "fewer bytes than 2x2 needs";
}

TEST(PngFile, SizeRefusesWhatDoesNotStartAsAPng) {
  std::vector<unsigned char> good = PngFile::Encode(std::vector<uint8_t>(16, 0), 2, 2);
  std::vector<std::vector<unsigned char>> bad = {{}, {'n', 'o', 'p', 'e'}, {good.begin(), good.begin() + 20}};
  std::vector<unsigned char> wrongChunk = good;
  wrongChunk[12] = 'X';  // IHDR no more
  bad.push_back(wrongChunk);
  std::vector<unsigned char> zeroWide = good;
  zeroWide[16] = zeroWide[17] = zeroWide[18] = zeroWide[19] = 0;
  bad.push_back(zeroWide);
  for (size_t i = 0; i < bad.size(); ++i) {
    int w = -1, h = -1;
    EXPECT_FALSE(PngFile::Size(bad[i], w, h)) << i;
  }
}

}  // namespace
}  // namespace hm
