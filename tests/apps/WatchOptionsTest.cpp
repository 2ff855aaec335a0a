#include <gtest/gtest.h>

#include "apps/desktop/DesktopOptions.h"

namespace hm {
namespace {

// --watch plays a recording's own run: what would pick another run goes not with it.
TEST(DesktopOptions, WatchTakesAFileAndNothingThatPicksAnotherRun) {
  const DesktopOptions o = ParseDesktopOptions({"--watch", "run.replay", "--size", "960x540", "--frames", "9"});
  EXPECT_EQ(o.run.error, "");
  EXPECT_EQ(o.watch, "run.replay");
  EXPECT_NE(ParseDesktopOptions({"--watch", ""}).run.error.find("--watch wants a file"), std::string::npos);
  for (std::vector<std::string> other : {std::vector<std::string>{"--seed", "3"}, {"--mode", "classic"}, {"--bot"},
                                         {"--showcase", "saw"}, {"--show", "menu", "--frames", "9"},
                                         {"--scores-server", "http://127.0.0.1:8470"}}) {
    std::vector<std::string> args{"--watch", "run.replay"};
    args.insert(args.end(), other.begin(), other.end());
    EXPECT_NE(ParseDesktopOptions(args).run.error.find("cannot go with it"), std::string::npos) << other[0];
  }
}

// --ghost races a recording on its own stairs in its own mode; best races the kept best of the mode
// played, so --mode may choose that mode.
TEST(DesktopOptions, GhostTakesAFileOrBestAndNothingThatPicksOtherStairs) {
  EXPECT_EQ(ParseDesktopOptions({"--ghost", "run.replay", "--bot"}).ghost, "run.replay");
  const DesktopOptions best = ParseDesktopOptions({"--ghost", "best", "--mode", "hardcore"});
  EXPECT_EQ(best.run.error, "");
  EXPECT_EQ(best.ghost, "best");
  EXPECT_NE(ParseDesktopOptions({"--ghost", ""}).run.error.find("--ghost wants a file or best"), std::string::npos);
  for (std::vector<std::string> other : {std::vector<std::string>{"--seed", "3"}, {"--mode", "classic"},
                                         {"--watch", "other.replay"}, {"--showcase", "saw"}}) {
    std::vector<std::string> args{"--ghost", "run.replay"};
    args.insert(args.end(), other.begin(), other.end());
    EXPECT_NE(ParseDesktopOptions(args).run.error.find("cannot go with it"), std::string::npos) << other[0];
  }
  EXPECT_NE(ParseDesktopOptions({"--ghost", "best", "--seed", "3"}).run.error.find("cannot go with it"),
            std::string::npos);
}

}  // namespace
}  // namespace hm
