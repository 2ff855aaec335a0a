#include "ScoresOptions.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "TestSupport.h"

namespace hm {
namespace {

TEST(ScoresOptionsTest, DefaultsAndChecks) {
  ScoresOptions o = ParseScoresOptions({"--data-dir", "d"});
  EXPECT_EQ(o.error, "");
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 8470);
  EXPECT_FALSE(o.isPublic);
  EXPECT_EQ(o.store, "sqlite");
  o = ParseScoresOptions({"--data-dir", "d", "--cors-origin", "https://a.example", "--cors-origin", "https://b.example"});
  EXPECT_EQ(o.corsOrigins, (std::vector<std::string>{"https://a.example", "https://b.example"}));
  EXPECT_TRUE(ParseScoresOptions({"--store", "redis"}).error.empty()) << "Redis needs no data folder";
  struct Case {
    std::vector<std::string> args;
    const char* why;
  };
  for (const Case& c : {Case{{}, "the SQLite store needs a folder"}, Case{{"--data-dir", "d", "--store", "mysql"}, "unknown store"},
                        Case{{"--data-dir", "d", "--workers", "0"}, "no worker"},
                        Case{{"--data-dir", "d", "--max-frames", "100000001"}, "past the headless frame limit"},
                        Case{{"--data-dir", "d", "--port", "70000"}, "no such port"},
                        Case{{"--data-dir", "d", "--max-body-mib", "0"}, "no body at all"}}) {
    SCOPED_TRACE(c.why);
    EXPECT_NE(ParseScoresOptions(c.args).error, "");
  }
}

// The server itself refuses to listen beyond loopback unless told to, before it opens any store.
TEST(ScoresOptionsTest, TheServerRefusesAnAddressBeyondLoopbackWithoutPublic) {
  test::TempDir dir;
  const std::string cmd = std::string(HM_SCORES_BIN) + " --host 0.0.0.0 --port 0 --data-dir " + dir.path() + " 2>" +
                          dir.File("err.txt");
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  auto err = test::ReadAll(dir.File("err.txt"));
  ASSERT_TRUE(err);
  EXPECT_NE(std::string(err->begin(), err->end()).find("--public"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("scores.sqlite")));
}

}  // namespace
}  // namespace hm
