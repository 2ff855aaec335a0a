#include <gtest/gtest.h>

#include "platform/InputScript.h"

namespace hm {
namespace {

TEST(InputScript, RoundTripsExactlyWithRunsCompressed) {
  InputScript s;
  s.seed = 1234567890123ULL;
  s.mode = 1;
  s.frameSeconds = 1.0f / 60;
  for (int i = 0; i < 1000; ++i) {
    InputFrame f;
    f.held = (i / 40) % 2;
    f.down = i % 40 == 0 && f.held;
    f.up = i % 40 == 0 && !f.held && i > 0;
    f.keys = i == 500 ? 0b1001 : 0;
    s.frames.push_back(f);
  }
  std::string text = s.Serialize();
  EXPECT_LT(text.size(), 2000u) << "held stretches are stored as runs";
  InputScript back;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(text, back, error)) << error;
  EXPECT_EQ(back.seed, s.seed);
  EXPECT_EQ(back.mode, 1.0f);
  EXPECT_EQ(back.frameSeconds, s.frameSeconds);
  ASSERT_EQ(back.frames.size(), s.frames.size());
  for (size_t i = 0; i < s.frames.size(); ++i) ASSERT_EQ(back.frames[i], s.frames[i]) << i;
}

TEST(InputScript, RefusesMalformedFiles) {
  InputScript s;
  s.frames.resize(3);
  const std::string good = s.Serialize();
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut before end", good.substr(0, good.size() - 4)},
      {"more frames than declared", "hollowmere-replay 1\nseed 1\nmode 0\ndt 3c888889\nframes 2\n3 0 0 0 0\nend\n"},
      {"fewer frames than declared", "hollowmere-replay 1\nseed 1\nmode 0\ndt 3c888889\nframes 4\n3 0 0 0 0\nend\n"},
      {"a flag that is not 0 or 1", "hollowmere-replay 1\nseed 1\nmode 0\ndt 3c888889\nframes 1\n1 2 0 0 0\nend\n"},
      {"a zero frame time", "hollowmere-replay 1\nseed 1\nmode 0\ndt 00000000\nframes 0\nend\n"},
      {"a huge declared count", "hollowmere-replay 1\nseed 1\nmode 0\ndt 3c888889\nframes 999999999999\nend\n"},
  };
  for (const auto& c : cases) {
    InputScript out;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, out, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
}  // namespace hm
