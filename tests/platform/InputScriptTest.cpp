#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/InputScript.h"

namespace hm {
namespace {

std::vector<InputFrame> Expand(const InputScript& s) {
  std::vector<InputFrame> out;
  InputScript::Cursor c(s);
  InputFrame f;
  while (c.Next(f)) out.push_back(f);
  return out;
}

const std::string kHead = "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 3c888889\n";

TEST(InputScript, RoundTripsExactlyWithRunsCompressed) {
  InputScript s;
  s.seed = 1234567890123ULL;
  s.mode = 1;
  s.frameSeconds = 1.0f / 60;
  std::vector<InputFrame> frames;
  for (int i = 0; i < 1000; ++i) {
    InputFrame f;
    f.held = (i / 40) % 2;
    f.down = i % 40 == 0 && f.held;
    f.up = i % 40 == 0 && !f.held && i > 0;
    f.keys = i == 500 ? 0b1001 : 0;
    frames.push_back(f);
    s.Append(f);
  }
  EXPECT_LT(s.runs().size(), 100u) << "held stretches are kept as runs in memory";
  ASSERT_EQ(Expand(s), frames);
  std::string text = s.Serialize();
  EXPECT_LT(text.size(), 2000u) << "held stretches are stored as runs";
  InputScript back;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(text, back, error)) << error;
  EXPECT_EQ(back.seed, s.seed);
  EXPECT_EQ(back.mode, 1.0f);
  EXPECT_EQ(back.frameSeconds, s.frameSeconds);
  ASSERT_EQ(back.FrameCount(), 1000u);
  EXPECT_EQ(Expand(back), frames);
}

// The frame count a header may declare is the headless app's limit; a long run of one frame costs one
// entry, however long it is.
TEST(InputScript, ALongRunStaysOneEntryAndTheFrameLimitHolds) {
  InputScript out;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(kHead + "frames 100000000\n100000000 0 0 0 0\nend\n", out, error)) << error;
  EXPECT_EQ(out.FrameCount(), 100000000u);
  EXPECT_EQ(out.runs().size(), 1u);
  EXPECT_FALSE(InputScript::Parse(kHead + "frames 100000001\n100000001 0 0 0 0\nend\n", out, error));
  EXPECT_NE(error.find("0 to 100000000"), std::string::npos) << error;
}

TEST(InputScript, RefusesMalformedFiles) {
  InputScript s;
  for (int i = 0; i < 3; ++i) s.Append(InputFrame{});
  const std::string good = s.Serialize();
  const struct {
    const char* what;
    std::string text;
    const char* says;  // a part of the message
  } cases[] = {
      {"empty", "", "not a replay"},
      {"cut before end", good.substr(0, good.size() - 4), "end line is missing"},
      {"more frames than declared", kHead + "frames 2\n3 0 0 0 0\nend\n", "1 to 2"},
      {"fewer frames than declared", kHead + "frames 4\n3 0 0 0 0\nend\n", "header says 4"},
      {"a flag that is not 0 or 1", kHead + "frames 1\n1 2 0 0 0\nend\n", "0 or 1"},
      {"keys past a byte", kHead + "frames 1\n1 0 0 0 256\nend\n", "0 to 255"},
      {"a sixth number", kHead + "frames 1\n1 0 0 0 0 0\nend\n", "five numbers"},
      {"a signed count", kHead + "frames 1\n+1 0 0 0 0\nend\n", "count"},
      {"two spaces", kHead + "frames 1\n1  0 0 0 0\nend\n", "five numbers"},
      {"a huge declared count", kHead + "frames 999999999999\nend\n", "0 to 100000000"},
      {"a zero frame time", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 00000000\nframes 0\nend\n",
       "0.0001 to 1"},
      {"a frame time below the command line's", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 00000001\nframes 0\nend\n",
       "0.0001 to 1"},
      {"a frame time of NaN", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 7fc00000\nframes 0\nend\n", "0.0001 to 1"},
      {"a negative seed", "hollowmere-replay 1\nseed -1\nmode 00000000\ndt 3c888889\nframes 0\nend\n",
       "0 to 9223372036854775807"},
      {"a 20-digit seed", "hollowmere-replay 1\nseed 18446744073709551615\nmode 00000000\ndt 3c888889\nframes 0\nend\n",
       "0 to 9223372036854775807"},
      {"mode 2", "hollowmere-replay 1\nseed 1\nmode 40000000\ndt 3c888889\nframes 0\nend\n", "0 (classic) or 1"},
      {"mode -1", "hollowmere-replay 1\nseed 1\nmode bf800000\ndt 3c888889\nframes 0\nend\n", "0 (classic) or 1"},
      {"mode NaN", "hollowmere-replay 1\nseed 1\nmode 7fc00000\ndt 3c888889\nframes 0\nend\n", "0 (classic) or 1"},
      {"mode -0", "hollowmere-replay 1\nseed 1\nmode 80000000\ndt 3c888889\nframes 0\nend\n", "0 (classic) or 1"},
      {"mode as short hex", "hollowmere-replay 1\nseed 1\nmode 0\ndt 3c888889\nframes 0\nend\n", "8 hex"},
      {"bytes after end", good + "junk\n", "more after the end"},
      {"a second end", good + "end\n", "more after the end"},
      {"a NUL inside a line", kHead + std::string("frames 0\0\nend\n", 14), "0x00"},
      {"a carriage return", kHead + "frames 0\r\nend\r\n", "0x0d"},
      {"an escape byte", kHead + "frames 0\nend\n\x1b[2J", "0x1b"},
      {"an unknown ad service", kHead + "frames 0\nads maybe\nend\n", "the ads line"},
      {"ad results of no result", kHead + "frames 0\nads results \nend\n", "the ads line"},
      {"an ad result that is no letter of one", kHead + "frames 0\nads results ffq\nend\n", "the ads line"},
      {"too many ad results", kHead + "frames 0\nads results " + std::string(InputScript::kMaxAdResults + 1, 'f') + "\nend\n",
       "the ads line"},
      {"an ads line after the frames", kHead + "frames 1\n1 0 0 0 0\nads on\nend\n", "five numbers"},
      {"a second ads line", kHead + "frames 0\nads on\nads off\nend\n", "five numbers"},
      {"a pointer with one number", kHead + "frames 1\n1 1 1 0 0 43480000\nend\n", "seven with the pointer"},
      {"a pointer as short hex", kHead + "frames 1\n1 1 1 0 0 1 2\nend\n", "8 hex digits"},
      {"a pointer of NaN", kHead + "frames 1\n1 1 1 0 0 7fc00000 43480000\nend\n", "finite"},
      {"a pointer written at the origin", kHead + "frames 1\n1 1 1 0 0 00000000 00000000\nend\n", "origin"},
  };
  for (const auto& c : cases) {
    InputScript out;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, out, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    for (unsigned char ch : error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.what << ": a control byte echoed";
  }
  InputScript out;
  std::string error;
  EXPECT_TRUE(InputScript::Parse(good, out, error)) << error;
  EXPECT_TRUE(InputScript::Parse(good.substr(0, good.size() - 1), out, error)) << "end without its newline";
  EXPECT_TRUE(InputScript::Parse(kHead + "frames 0\nend\n", out, error)) << error;
}

// A run that watched videos keeps its ad service and where the presses on the offers and the break were;
// a file from before either existed still loads, with neither.
TEST(InputScript, KeepsTheAdServiceAndThePointerOfPresses) {
  for (const char* ads : {"on", "off", "fail", "results fsxf"}) {
    SCOPED_TRACE(ads);
    InputScript s;
    s.ads = ads;
    InputFrame hop;
    hop.down = hop.held = true;
    InputFrame press = hop;
    press.pointer = {360.5f, 200};
    InputFrame lift;
    lift.up = true;
    lift.pointer = press.pointer;
    for (const InputFrame& f : {hop, hop, InputFrame{}, press, lift, lift}) s.Append(f);
    EXPECT_EQ(s.runs().size(), 4u) << "a press away from the origin is not the hop's run";
    InputScript back;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(s.Serialize(), back, error)) << error;
    EXPECT_EQ(back.ads, ads);
    EXPECT_EQ(Expand(back), Expand(s));
    EXPECT_EQ(back.Serialize(), s.Serialize());
  }
  InputScript old;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(kHead + "frames 2\n1 1 1 0 0\n1 0 0 1 0\nend\n", old, error)) << error;
  EXPECT_EQ(old.ads, "");
  EXPECT_EQ(old.Serialize(), kHead + "frames 2\n1 1 1 0 0\n1 0 0 1 0\nend\n") << "written as it was";
}

// What Load says names the file and why it could not be read; the reader never waits on a FIFO.
TEST(InputScript, LoadNamesThePathAndWhy) {
  test::TempDir dir;
  ASSERT_TRUE(FileIO::WriteAtomic(dir.File("bad.replay"), kHead + "frames 1\n1 0 0 0 0\nend\ntrailing\n"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(FileIO::MakeDirs(dir.File("folder")));
  const struct {
    std::string path;
    const char* says;
  } cases[] = {
      {dir.File("missing.replay"), "missing"},
      {dir.File("folder"), "a directory"},
      {dir.File("fifo"), "a FIFO"},
      {"/dev/zero", "a device"},
      {dir.File("bad.replay"), "line 7: more after the end"},
  };
  for (const auto& c : cases) {
    InputScript out;
    std::string error;
    EXPECT_FALSE(InputScript::Load(c.path, out, error)) << c.path;
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace hm
