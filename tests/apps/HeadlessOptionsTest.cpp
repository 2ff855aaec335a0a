/*
 * Checks how command lines for the headless and desktop programs become run settings or a refusal.
 * A parse reports failure through an error string in its result, so the tests look for an empty
 * string or for a telling part of the message, and read parsed values only from lines that were
 * accepted. The desktop result carries the shared run options in its run member, and refusals of
 * desktop flags land in that same run.error. Seeds and tick lengths are also put into a replay
 * header, to hold its parser to the command line's limits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "HeadlessOptions.h"
#include "apps/desktop/DesktopOptions.h"
#include "platform/Clock.h"
#include "platform/FloatBits.h"
#include "platform/InputScript.h"

namespace hm {
namespace {

// The arguments are the flags alone, with no program name in front; an empty list is a valid line
// that leaves the defaults.
HeadlessOptions Parse(std::vector<std::string> args) { return ParseHeadlessOptions(args); }

TEST(HeadlessOptions, ValuesAndRefusalsWithBothEndsOfTheRange) {
  // Limits are tried on both sides: 100000000 frames pass and 100000001 do not, a name of 16
  // characters passes and one of 17 does not. 18446744073709551615 fits an unsigned 64-bit seed
  // but is still out of range. 1.4e-45 rounds to the smallest positive float, so a check for
  // "above zero" would let it in, and nan compares false with both bounds, so it must be refused
  // by failing to be inside them. Later rows pair flags that are fine alone but contradict each
  // other.
  const struct {
    std::vector<std::string> args;
    const char* error;  // a part of the message, or "" when the line is fine
  } cases[] = {
      {{"--seed", "9223372036854775807"}, ""},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "18446744073709551615"}, "from 0 to 9223372036854775807"},
      {{"--seed", "1.5"}, "from 0 to 9223372036854775807"},
      {{"--seed", " 7"}, "from 0 to 9223372036854775807"},
      {{"--dt", "0.0001"}, ""},
      {{"--dt", "1"}, ""},
      {{"--dt", "1.4e-45"}, "from 0.0001 to 1"},
      {{"--dt", "nan"}, "from 0.0001 to 1"},
      {{"--dt", "1.0001"}, "from 0.0001 to 1"},
      {{"--frames", "100000000"}, ""},
      {{"--frames", "100000001"}, "from 0 to 100000000"},
      {{"--frames", "nope"}, "from 0 to 100000000"},
      {{"--runs", "0"}, "from 1 to 100000"},
      {{"--mode", "hard"}, "classic or hardcore"},
      {{"--data-dir", ""}, "--data-dir wants a folder"},
      {{"--games-signin", "accept"}, ""},
      {{"--games-signin", "maybe"}, "--games-signin"},
      {{"--replay", "a.replay", "--bot"}, "does not go with --bot"},
      {{"--bot", "--record", "a.replay", "--runs", "2"}, "--record takes one run"},
      {{"--ads", "fail"}, ""},
      {{"--ads", "maybe"}, "--ads"},
      {{"--ad-results", "finished,s,x"}, ""},
      {{"--ad-results", "finished,,x"}, "finished, skipped or failed"},
      {{"--ad-results", "won"}, "finished, skipped or failed"},
      {{"--ads", "on", "--ad-results", "f"}, "choose one ad service"},
      {{"--replay", "a.replay", "--ads", "on"}, "the recording's ad service"},
      // A recording carries these itself: another value would play another run.
      {{"--replay", "a.replay", "--seed", "3"}, "does not go with --seed"},
      {{"--replay", "a.replay", "--mode", "classic"}, "does not go with --mode"},
      {{"--replay", "a.replay", "--dt", "0.02"}, "does not go with --dt"},
      {{"--replay", "a.replay", "--frames", "10"}, "does not go with --frames"},
      {{"--replay", "a.replay", "--data-dir", "d", "--trace"}, ""},
      {{"--bot", "--session", "--runs", "5"}, ""},
      {{"--session"}, "--session is for --bot runs"},
      {{"--bot", "--session", "--record", "a.replay"}, "--session is for --bot runs"},
      {{"--bot", "--session", "--ads", "on"}, ""},
      {{"--bot", "--session", "--ad-results", "f"}, "not scripted results"},
      {{"--bot", "--scores-server", "http://127.0.0.1:1", "--player-name", "Bo"}, ""},
      {{"--bot", "--scores-server", "127.0.0.1:1"}, "--scores-server wants http://HOST:PORT"},
      {{"--scores-server", "http://127.0.0.1:1"}, "--scores-server reports --bot runs"},
      {{"--bot", "--player-name", "Bo"}, "--player-name goes with --scores-server"},
      {{"--bot", "--scores-server", "http://127.0.0.1:1", "--player-name", "Ann Lee_1.x-16ch"}, ""},
      {{"--bot", "--scores-server", "http://127.0.0.1:1", "--player-name", "Ann Lee_1.x-17chr"}, "1 to 16"},
      {{"--bot", "--scores-server", "http://127.0.0.1:1", "--player-name", "   "}, "1 to 16"},
      {{"--bot", "--scores-server", "http://127.0.0.1:1", "--player-name", "Ann!"}, "1 to 16"},
      {{"--frames"}, "--frames"},
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
  };
  for (const auto& c : cases) {
    HeadlessOptions o = Parse(c.args);
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // The empty expectation needs its own branch: find("") succeeds at position 0 in every string,
    // so the search below would pass a line that was wrongly refused.
    if (!*c.error) {
      EXPECT_EQ(o.error, "") << line;
      continue;
    }
    // Only a part of the message is matched, so the wording around it can change without touching
    // the table.
    EXPECT_NE(o.error.find(c.error), std::string::npos) << line << ": " << o.error;
  }
  // One line with many flags at once shows that they do not disturb each other and that each value
  // reaches its own field.
  HeadlessOptions o = Parse({"--bot", "--runs", "5", "--seed", "7", "--frames", "100", "--mode", "hardcore", "--dt",
                             "0.02", "--data-dir", "d", "--trace", "--games-signin", "refuse"});
  ASSERT_EQ(o.error, "");
  EXPECT_TRUE(o.refuseSignIn);
  EXPECT_FALSE(Parse({}).refuseSignIn) << "signed in unless refused";
  EXPECT_TRUE(o.bot);
  EXPECT_TRUE(o.trace);
  EXPECT_TRUE(o.framesGiven);
  EXPECT_EQ(o.runs, 5);
  EXPECT_EQ(o.seed, 7u);
  EXPECT_EQ(o.frames, 100);
  EXPECT_EQ(o.mode, 1.0f);
  // An exact comparison: the text 0.02 has to become the very float the literal gives.
  EXPECT_EQ(o.frameSeconds, 0.02f);
  EXPECT_EQ(o.dataDir, "d");
  EXPECT_TRUE(Parse({"--help"}).help);
  // Tells a frame count that was asked for from the default one.
  EXPECT_FALSE(Parse({}).framesGiven);
}

TEST(HeadlessOptions, HelpListsEveryOption) {
  const std::string headless = HeadlessUsage(), desktop = DesktopUsage();
  // The names are listed by hand, so a new option is checked only once it is added here.
  for (const char* option : {"--frames", "--dt", "--seed", "--mode", "--bot", "--runs", "--record", "--replay",
                             "--session", "--data-dir", "--trace", "--games-signin", "--ads", "--ad-results",
                             "--scores-server", "--player-name", "--help"})
    EXPECT_NE(headless.find(option), std::string::npos) << option;
  for (const char* option : {"--frames", "--dt", "--seed", "--mode", "--bot", "--data-dir", "--screenshot",
                             "--offscreen", "--size", "--ads", "--scores-server", "--player-name", "--help"})
    EXPECT_NE(desktop.find(option), std::string::npos) << option;
}

// A replay's header takes exactly what the command line takes: the same seeds. Its dt is the game's one
// tick, whatever display frame times the command line draws at.
TEST(HeadlessOptions, AReplayHeaderTakesWhatTheCommandLineTakes) {
  // Builds a recording of no frames, so that only the seed and dt can decide whether it parses.
  // The dt goes in as the eight hex digits of its FloatBits, not as decimal text, so no rounding
  // comes between.
  auto replayTakes = [](const std::string& seed, float dt) {
    char text[200];
    std::snprintf(text, sizeof text, "hollowmere-replay 1\nseed %s\nmode 00000000\ndt %08x\nframes 0\nend\n",
                  seed.c_str(), FloatBits(dt));
    InputScript s;
    std::string error;
    return InputScript::Parse(text, s, error);
  };
  // The values around 2^63 and 2^64, and one too large for 64 bits. For spellings such as +1 and
  // 00012 the test asks only that both parsers give the same answer.
  for (const char* seed : {"0", "1", "9223372036854775807", "9223372036854775808", "18446744073709551615",
                           "-1", "+1", "00012", "99999999999999999999"}) {
    const bool line = Parse({"--seed", seed}).error.empty();
    // The dt stays at 1/60, which a header must accept, or the valid seeds would fail here too.
    EXPECT_EQ(replayTakes(seed, 1.0f / 60), line) << "seed " << seed;
  }
  const float frameTimes[] = {0.0001f, 1.0f / 60, 1.0f / 120, 1.0f, 0.0000999f, 1.0001f, 1.4e-45f, 0.0f, -0.02f};
  for (float dt : frameTimes) {
    char text[32];
    // Nine significant digits are enough to bring any float back unchanged, so both parsers judge
    // the same value.
    std::snprintf(text, sizeof text, "%.9g", dt);
    const bool line = Parse({"--dt", text}).error.empty();
    // Being in the command line's range is not enough for a header: 1/120 lies between 0.0001 and
    // 1, yet a header must refuse it because it is not the tick.
    EXPECT_EQ(replayTakes("1", dt), line && dt == Clock::kTickSeconds) << "dt " << text;
  }
}

TEST(DesktopOptions, OwnFlagsAndTheSharedRunOptions) {
  DesktopOptions o = ParseDesktopOptions({"--size", "400x960", "--offscreen", "--screenshot", "s.png", "--seed", "3",
                                          "--mode", "hardcore", "--bot"});
  ASSERT_EQ(o.run.error, "");
  EXPECT_EQ(o.width, 400);
  EXPECT_EQ(o.height, 960);
  EXPECT_TRUE(o.offscreen);
  EXPECT_TRUE(o.run.bot);
  EXPECT_EQ(o.run.mode, 1.0f);
  EXPECT_EQ(o.run.frames, 60) << "a screenshot without --frames is of frame 60";
  // No --frames was on the line: asking for a screenshot counts as giving a frame count.
  EXPECT_TRUE(o.framesGiven);
  // One below the least width, one above the greatest height, a missing height, a third number,
  // and a space in place of the x.
  for (const char* size : {"15x960", "400x8193", "400x", "400x960x2", "400 960"})
    EXPECT_NE(ParseDesktopOptions({"--size", size}).run.error.find("from 16 to 8192"), std::string::npos) << size;
  EXPECT_NE(ParseDesktopOptions({"--runs", "2"}).run.error, "") << "a headless-only option";
  EXPECT_TRUE(ParseDesktopOptions({"--games-signin", "refuse"}).run.refuseSignIn);
  EXPECT_NE(ParseDesktopOptions({"--screenshot", ""}).run.error.find("--screenshot wants a file"), std::string::npos)
      << "no picture to write would run for ever";
  EXPECT_NE(ParseDesktopOptions({"--screenshot", "s.png", "--frames", "0"}).run.error.find("at least one frame"),
            std::string::npos)
      << "no last frame to take";
  for (const char* show : {"leaders", "achievements", "share"})
    EXPECT_EQ(ParseDesktopOptions({"--show", show, "--frames", "10"}).run.error, "") << show;
  EXPECT_TRUE(ParseDesktopOptions({"--help"}).run.help);
}

// The score server is an address with its scheme; a player's name goes only with one.
TEST(DesktopOptions, AScoresServerAndAPlayerName) {
  // A name given as empty is refused, not taken as absent. The last name is only five bytes long,
  // so it is its non-ASCII letter that is refused, not its length.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--scores-server", "http://127.0.0.1:8470", "--player-name", "Ann"}, ""},
      {{"--scores-server", "127.0.0.1:8470"}, "--scores-server wants http://HOST:PORT"},
      {{"--player-name", "Ann"}, "--player-name goes with --scores-server"},
      // As its help says: 1 to 16 of letters, digits, spaces, _ - . (what the server takes).
      {{"--scores-server", "http://127.0.0.1:8470", "--player-name", std::string(40, 'a')}, "1 to 16"},
      {{"--scores-server", "http://127.0.0.1:8470", "--player-name", ""}, "1 to 16"},
      {{"--scores-server", "http://127.0.0.1:8470", "--player-name", "Ann\xc3\xa9"}, "1 to 16"},
  };
  for (const auto& c : cases) {
    DesktopOptions o = ParseDesktopOptions(c.args);
    // The accepted row's values are written out below, so a second accepted row would need the
    // same server and name.
    if (!*c.error) {
      EXPECT_EQ(o.run.error, "") << c.args[0];
      EXPECT_EQ(o.scoresServer, "http://127.0.0.1:8470");
      EXPECT_EQ(o.playerName, "Ann");
      continue;
    }
    EXPECT_NE(o.run.error.find(c.error), std::string::npos) << o.run.error;
  }
}

}  // namespace
}  // namespace hm
