/*
 * Checks that a recorded input script survives being written as text and read back, and that the
 * parser refuses anything else with a useful message. Frames are appended to a script, which folds
 * equal neighbours into runs; Serialize turns header and runs into text, Parse rebuilds them, and
 * a cursor unrolls the runs so that results can be compared frame by frame. The refusal tests are
 * tables of whole files built from a shared valid header, each paired with a fragment the error
 * must contain. Those tables end with inputs close to the refused ones that must still load, so a
 * parser that refused everything would fail too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/InputScript.h"

namespace hm {
namespace {

// Unrolls the runs into one entry per frame by stepping a cursor until Next returns false.
// Comparing the unrolled frames makes a test independent of how the runs were split.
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
  // Needs more than 32 bits, so a seed narrowed on the way out or in would not compare equal.
  s.seed = 1234567890123ULL;
  s.mode = 1;
  // Has to be the 1/60 s tick, because Parse refuses a header with another frame time.
  s.frameSeconds = 1.0f / 60;
  std::vector<InputFrame> frames;
  for (int i = 0; i < 1000; ++i) {
    InputFrame f;
    // The button changes every 40 frames: up for 0 to 39, held for 40 to 79, and so on. The two
    // edges below are worked out from this value, so it must be set first: down falls on frame 40,
    // up on frame 80.
    f.held = (i / 40) % 2;
    f.down = i % 40 == 0 && f.held;
    // Frame 0 also starts a stretch without the button, but nothing was held before it, so it must
    // not count as a release.
    f.up = i % 40 == 0 && !f.held && i > 0;
    // Two key bits on a single frame in the middle of a stretch, which forces a run of length one
    // between two longer ones.
    f.keys = i == 500 ? 0b1001 : 0;
    frames.push_back(f);
    s.Append(f);
  }
  // The first stretch is one run; each of the other 24 is an edge frame plus 39 equal frames; the
  // key at frame 500 splits its stretch into two more. That makes 1 + 48 + 2 = 51 runs, well under
  // the bound.
  EXPECT_LT(s.runs().size(), 100u) << "held stretches are kept as runs in memory";
  ASSERT_EQ(Expand(s), frames);
  std::string text = s.Serialize();
  EXPECT_LT(text.size(), 2000u) << "held stretches are stored as runs";
  InputScript back;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(text, back, error)) << error;
  EXPECT_EQ(back.seed, s.seed);
  EXPECT_EQ(back.mode, 1.0f);
  // Exact equality is meant here: the text holds the bits of the float, not a rounded decimal.
  EXPECT_EQ(back.frameSeconds, s.frameSeconds);
  ASSERT_EQ(back.FrameCount(), 1000u);
  EXPECT_EQ(Expand(back), frames);
}

// The frame count a header may declare is the headless app's limit; a long run of one frame costs one
// entry, however long it is.
TEST(InputScript, ALongRunStaysOneEntryAndTheFrameLimitHolds) {
  InputScript out;
  std::string error;
  // A run line gives a repeat count, three flags of 0 or 1, and the key bits. Here one such line
  // accounts for every frame the header declares.
  ASSERT_TRUE(InputScript::Parse(kHead + "frames 100000000\n100000000 0 0 0 0\nend\n", out, error)) << error;
  EXPECT_EQ(out.FrameCount(), 100000000u);
  EXPECT_EQ(out.runs().size(), 1u);
  // One frame past the limit. The header and the run agree with each other, so the limit is the
  // only reason left to refuse the file.
  EXPECT_FALSE(InputScript::Parse(kHead + "frames 100000001\n100000001 0 0 0 0\nend\n", out, error));
  EXPECT_NE(error.find("0 to 100000000"), std::string::npos) << error;
}

TEST(InputScript, RefusesMalformedFiles) {
  InputScript s;
  for (int i = 0; i < 3; ++i) s.Append(InputFrame{});
  // A file the writer itself produced, with three idle frames. It ends in the four bytes of the
  // end line, which is why cutting four bytes off leaves a file without one.
  const std::string good = s.Serialize();
  // The texts are std::string rather than C strings because one of them contains a NUL; it is
  // built with its length, 14, since a plain literal would stop at that byte. The mode of -0
  // deserves its own row: as a float it compares equal to 0, so only a check that looks at the
  // sign or the bits refuses it.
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
       "tick of 1/60 s"},
      {"a frame time below the command line's", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 00000001\nframes 0\nend\n",
       "tick of 1/60 s"},
      {"a frame time of NaN", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 7fc00000\nframes 0\nend\n", "tick of 1/60 s"},
      {"another rate (1/120 s)", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 3c088889\nframes 0\nend\n",
       "tick of 1/60 s"},
      {"another rate (0.1 s)", "hollowmere-replay 1\nseed 1\nmode 00000000\ndt 3dcccccd\nframes 0\nend\n",
       "tick of 1/60 s"},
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
    // Matching a part of the message shows that the file was refused for the intended reason and
    // not for some other fault in the text.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    // The message may quote the file, so it has to stay printable ASCII: an escape byte from the
    // file would otherwise reach a terminal. A newline fails this check too, which keeps the error
    // on one line.
    for (unsigned char ch : error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << c.what << ": a control byte echoed";
  }
  InputScript out;
  std::string error;
  EXPECT_TRUE(InputScript::Parse(good, out, error)) << error;
  // The newline after the end line is optional, unlike the end line itself.
  EXPECT_TRUE(InputScript::Parse(good.substr(0, good.size() - 1), out, error)) << "end without its newline";
  // Zero frames is a valid script: the end line may follow the frames line directly.
  EXPECT_TRUE(InputScript::Parse(kHead + "frames 0\nend\n", out, error)) << error;
}

// A run that watched videos keeps its ad service and where the presses on the offers and the break were;
// a file from before either existed still loads, with neither.
TEST(InputScript, KeepsTheAdServiceAndThePointerOfPresses) {
  for (const char* ads : {"on", "off", "fail", "results fsxf"}) {
    SCOPED_TRACE(ads);
    InputScript s;
    s.ads = ads;
    // Leaves the pointer at its default, the origin, which in a file means that no position is
    // written.
    InputFrame hop;
    hop.down = hop.held = true;
    InputFrame press = hop;
    // The same flags as the hop, so only the position tells the two frames apart. The x value has
    // a fraction to show that positions are not rounded to whole pixels.
    press.pointer = {360.5f, 200};
    InputFrame lift;
    lift.up = true;
    lift.pointer = press.pointer;
    // Equal neighbours merge: the two hops, the idle frame, the press and the two lifts give 4
    // runs from 6 frames. A merge that compared only the flags would still give 4 here because of
    // the idle frame, so the frame comparison below is what proves the positions.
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
  // An empty ad service writes no ads line, and a pointer at the origin adds no numbers to its
  // run. Since Parse refuses an origin that is spelled out, such a frame has just one written
  // form.
  EXPECT_EQ(old.Serialize(), kHead + "frames 2\n1 1 1 0 0\n1 0 0 1 0\nend\n") << "written as it was";
}

// A run begun by a restart in place carries where it started: it comes back exactly (doubles and floats
// by their bits, values in order), a file without it reads as before, and a malformed start is refused
// with the reason.
TEST(InputScript, TheRunStartRoundTripsAndIsOptional) {
  InputScript s;
  s.seed = 42;
  for (int i = 0; i < 5; ++i) s.Append(InputFrame{});
  // A reference into the optional held by the script, so later assignments through it change the
  // script itself. It is valid only until the start is reset further down.
  RunStart& st = s.start.emplace();
  st.runSeed = 9223372036854775807ULL;
  st.frameCount = 123456;
  // Differs from 2057.1 only in the last digits of a double, so a time printed with too few digits
  // would come back changed.
  st.unscaledTime = 2057.1000000000004;
  st.frameTime = 2057.1000000000004;
  // Slightly behind the frame time, by 0.02 s. Parse accepts a fixed time that is at most a second
  // behind and not ahead.
  st.fixedTime = 2057.08;
  st.timeScale = 1;
  ASSERT_TRUE(st.Set("gamesCount", 7));
  // The smallest int64. It is written as a subtraction because 9223372036854775808 does not fit a
  // signed 64-bit literal before the minus is applied.
  ASSERT_TRUE(st.Set("negative", -9223372036854775807LL - 1));
  ASSERT_TRUE(st.Set("gamesCount", 8)) << "setting again replaces";
  // Names with a space or no characters are turned down by Set. Neither attempt may leave an entry
  // behind, which the count of 2 values checks after the round trip.
  EXPECT_FALSE(st.Set("bad name", 1));
  EXPECT_FALSE(st.Set("", 1));
  const std::string text = s.Serialize();
  InputScript back;
  std::string error;
  ASSERT_TRUE(InputScript::Parse(text, back, error)) << error;
  ASSERT_TRUE(back.start);
  EXPECT_EQ(back.start->runSeed, st.runSeed);
  EXPECT_EQ(back.start->frameCount, st.frameCount);
  EXPECT_EQ(back.start->unscaledTime, st.unscaledTime);
  EXPECT_EQ(back.start->frameTime, st.frameTime);
  EXPECT_EQ(back.start->fixedTime, st.fixedTime);
  EXPECT_EQ(back.start->timeScale, st.timeScale);
  ASSERT_EQ(back.start->values.size(), 2u);
  EXPECT_EQ(back.start->Get("gamesCount", 0), 8);
  EXPECT_EQ(back.start->Get("negative", 0), INT64_MIN);
  EXPECT_EQ(back.start->Get("missing", -3), -3);
  EXPECT_EQ(back.FrameCount(), 5u);
  EXPECT_EQ(back.Serialize(), text);
  // The widest start line, a 19-digit run seed beside a 19-digit frame count, is written whole.
  st.frameCount = 9223372036854775807ULL;
  ASSERT_TRUE(InputScript::Parse(s.Serialize(), back, error)) << error;
  EXPECT_EQ(back.start->frameCount, st.frameCount);

  // The same run without a start: no start lines, and none read back.
  s.start.reset();
  // The target still holds the start from the parse before, so the next check also shows that
  // Parse clears what an earlier file left in it.
  ASSERT_TRUE(InputScript::Parse(s.Serialize(), back, error)) << error;
  EXPECT_FALSE(back.start);
  EXPECT_EQ(s.Serialize().find("start"), std::string::npos);
}

TEST(InputScript, RefusesAMalformedRunStart) {
  // The start line and its values belong between the frames line and the first run, so each case
  // is inserted between this text and the tail.
  const std::string head = kHead + "frames 1\n";
  const std::string tail = "1 0 0 0 0\nend\n";
  const std::string t = " 40a0123333333334 40a0123333333334 40a01228f5c28f5c 3f800000\n";  // 2057.1 2057.1 2057.08 1
  std::string tooMany;
  // Runs one step past the limit of 64, giving 65 values. The names are all different, so the
  // duplicate check cannot be what refuses them.
  for (size_t i = 0; i <= RunStart::kMaxValues; ++i) tooMany += "value v" + std::to_string(i) + " 1\n";
  // Numbers have a single accepted spelling, hence the rows for a plus sign, a leading zero and
  // minus zero. A value line with no start before it is read as a run, which is why that row
  // expects the message about five numbers.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"a start without times", head + "start 1 2\n" + tail, "a start line has"},
      {"a time of 15 digits", head + "start 1 2 40a012333333333 40a0123333333334 40a01228f5c28f5c 3f800000\n" + tail,
       "a start line has"},
      {"a run seed past 63 bits", head + "start 9223372036854775808 2" + t + tail, "a start line has"},
      {"a negative time", head + "start 1 2 c0a0123333333334 40a0123333333334 40a01228f5c28f5c 3f800000\n" + tail,
       "0 to 1e7 seconds"},
      {"a time of NaN", head + "start 1 2 7ff8000000000000 40a0123333333334 40a01228f5c28f5c 3f800000\n" + tail,
       "0 to 1e7 seconds"},
      {"physics far behind (endless steps)",
       head + "start 1 2 40a0123333333334 40a0123333333334 0000000000000000 3f800000\n" + tail, "at most a second behind"},
      {"physics ahead of the frame", head + "start 1 2 40a01228f5c28f5c 40a01228f5c28f5c 40a0123333333334 3f800000\n" + tail,
       "at most a second behind"},
      {"a huge time scale", head + "start 1 2 40a0123333333334 40a0123333333334 40a01228f5c28f5c 4b000000\n" + tail,
       "time scale"},
      {"a value without a number", head + "start 1 2" + t + "value a\n" + tail, "a value line has"},
      {"a value name with a dash", head + "start 1 2" + t + "value a-b 1\n" + tail, "a value line has"},
      {"a value with a plus", head + "start 1 2" + t + "value a +1\n" + tail, "a value line has"},
      {"a value with a leading zero", head + "start 1 2" + t + "value a 01\n" + tail, "a value line has"},
      {"minus zero", head + "start 1 2" + t + "value a -0\n" + tail, "a value line has"},
      {"a value past int64", head + "start 1 2" + t + "value a 9223372036854775808\n" + tail, "a value line has"},
      {"a value twice", head + "start 1 2" + t + "value a 1\nvalue a 2\n" + tail, "given twice"},
      {"too many values", head + "start 1 2" + t + tooMany + tail, "at most 64"},
      {"a value without a start", head + "value a 1\n" + tail, "five numbers"},
  };
  for (const auto& c : cases) {
    InputScript out;
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, out, error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
  InputScript out;
  std::string error;
  // The magnitude refused above as a positive number is valid with a minus, being the smallest
  // int64. This also shows that the shared pieces form a good file by themselves.
  EXPECT_TRUE(InputScript::Parse(head + "start 1 2" + t + "value a -9223372036854775808\n" + tail, out, error)) << error;
}

// What Load says names the file and why it could not be read; the reader never waits on a FIFO.
TEST(InputScript, LoadNamesThePathAndWhy) {
  test::TempDir dir;
  ASSERT_TRUE(FileIO::WriteAtomic(dir.File("bad.replay"), kHead + "frames 1\n1 0 0 0 0\nend\ntrailing\n"));
  // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(FileIO::MakeDirs(dir.File("folder")));
  // Apart from the missing and the malformed file, these paths exist but are not regular files.
  // The device would supply bytes without end if it were read to its end.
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
