// Text layout with a real font: line breaks, alignment and glyph placement of the two-line labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gl/FontBaker.h"
#include "platform/ui/Font.h"

namespace hm {
namespace {

// Checks LayoutText by the glyph quads and metrics it returns, for a baked system font and for an
// empty one. The fixture bakes one font for the whole suite, and its tests share it read-only. A
// failed bake makes SetUp fail fatally, so no test body runs without glyphs. In these checks y
// grows upward, so a lower line has smaller y values.
class TextLayout : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    font_ = new Font;
    // An empty path short-circuits the bake and leaves baked_ false. Glyph metrics are in 64-pixel
    // units, hence the 40 / 64 factors in the size-40 checks.
    baked_ = !DefaultFontPath().empty() && BakeFont(DefaultFontPath(), 64, *font_);
  }
  static void TearDownTestSuite() { delete font_; }
  void SetUp() override { ASSERT_TRUE(baked_) << "no system TrueType font (fonts-dejavu-core)"; }

  static inline Font* font_ = nullptr;
  static inline bool baked_ = false;
};

TEST_F(TextLayout, TwoLineLabelBreaksAfterTheColon) {
  std::vector<GlyphQuad> quads;
  const Vec2 lo{0, 0}, hi{400, 200};
  TextMetrics m = LayoutText(*font_, " SCORE:\n--", 40, TextAlign::UpperLeft, lo, hi, 1, quads);
  EXPECT_EQ(m.lines, 2);
  ASSERT_EQ(quads.size(), 8u) << "S C O R E : - - (spaces draw nothing)";
  const float lineHeight = font_->LineHeight(40);
  // The second line sits one line lower; both start at the left edge, the first after its space.
  float firstTop = 0;
  // Takes the highest top among the six first-line glyphs; quads 6 and 7 are the dashes.
  for (size_t i = 0; i < 6; ++i) firstTop = std::max(firstTop, quads[i].max.y);
  EXPECT_LE(firstTop, hi.y + 0.5f) << "upper alignment keeps glyphs inside the top";
  float dashY = (quads[6].min.y + quads[6].max.y) * 0.5f;
  float colonBottom = quads[5].min.y;
  EXPECT_NEAR(quads[6].min.y, quads[7].min.y, 0.01f);
  EXPECT_LT(dashY, colonBottom) << "the dashes are on the line below";
  EXPECT_GT(lineHeight, 0);
  EXPECT_NEAR(m.height, font_->ascent * 40 / 64 - font_->descent * 40 / 64 + lineHeight, 0.01f);
  const float space = font_->Get(' ').advance * 40 / 64;
  EXPECT_GT(quads[0].min.x, space * 0.8f) << "the label's leading space indents the first line";
  EXPECT_LT(quads[6].min.x, space * 0.8f) << "the second line starts at the edge";
}

TEST_F(TextLayout, CentredLinesAreCentredAndSpacingScalesTheBaselines) {
  std::vector<GlyphQuad> quads;
  TextMetrics m = LayoutText(*font_, "WW\nW", 40, TextAlign::MiddleCenter, {0, 0}, {300, 300}, 1, quads);
  ASSERT_EQ(quads.size(), 3u);
  // The newline yields no quad, so quads 0 and 1 are the first line and quad 2 the second.
  float line1Mid = (quads[0].min.x + quads[1].max.x) * 0.5f;
  float line2Mid = (quads[2].min.x + quads[2].max.x) * 0.5f;
  EXPECT_NEAR(line1Mid, 150, 2.0f);
  EXPECT_NEAR(line2Mid, 150, 2.0f);
  EXPECT_NEAR((quads[0].max.y + quads[2].min.y) * 0.5f, 150, m.height * 0.2f) << "block centred vertically";

  std::vector<GlyphQuad> wide;
  LayoutText(*font_, "WW\nW", 40, TextAlign::MiddleCenter, {0, 0}, {300, 300}, 2, wide);
  // Comparing the same letter on both lines cancels its shape, leaving just the baseline distance.
  float step1 = quads[0].min.y - quads[2].min.y, step2 = wide[0].min.y - wide[2].min.y;
  EXPECT_NEAR(step2, 2 * step1, 0.01f);
}

TEST(TextLayoutNoFont, ZeroSizedFontLaysOutNothing) {
  Font empty;
  // Starts with one stale quad, so the empty result proves that LayoutText clears its output even
  // when it draws nothing.
  std::vector<GlyphQuad> quads{GlyphQuad{}};
  TextMetrics m = LayoutText(empty, "abc", 40, TextAlign::UpperLeft, {0, 0}, {10, 10}, 1, quads);
  EXPECT_TRUE(quads.empty());
  EXPECT_EQ(m.lines, 0);
}

}  // namespace
}  // namespace hm
