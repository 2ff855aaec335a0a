// Links go to the system's opener as one argument of a program started without a shell; without the
// system opener (tests, bots, headless runs) they are only logged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/LinkOpener.h"
#include "platform/Log.h"

namespace hm {
namespace {

struct LinkOpenerTest : ::testing::Test {
  std::string program;
  void SetUp() override { program = LinkOpener::program; }
  void TearDown() override {
    LinkOpener::Reap(true);
    LinkOpener::program = program;
    LinkOpener::UseSystemOpener(false);
  }
};

TEST_F(LinkOpenerTest, WithoutTheSystemOpenerALinkIsOnlyLogged) {
  Log::Clear();
  LinkOpener::Open("https://example.org/?a=1&b=2");
  EXPECT_TRUE(Log::Contains("Open link: https://example.org/?a=1&b=2"));
  EXPECT_EQ(LinkOpener::Reap(true), 0) << "nothing was started";
}

// A shell would split this name at the space and run what follows the semicolon; started directly, the
// program gets it whole: touch makes one file of exactly that name, and nothing else.
TEST_F(LinkOpenerTest, TheLinkReachesTheProgramAsOneArgumentWithNoShellBetween) {
  test::TempDir dir;
  const std::string odd = dir.File("a b;touch c$(touch d)'e");
  LinkOpener::program = "touch";
  LinkOpener::UseSystemOpener(true);
  Log::Clear();
  LinkOpener::Open(odd);
  EXPECT_EQ(LinkOpener::Reap(true), 1);
  EXPECT_TRUE(std::filesystem::exists(odd));
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1u) << "no other command ran";
  EXPECT_TRUE(Log::Lines().empty()) << "success says nothing";
}

TEST_F(LinkOpenerTest, AnOpenerThatCannotStartOrFailsIsALogLine) {
  LinkOpener::UseSystemOpener(true);
  Log::Clear();
  LinkOpener::program = "hollowmere-no-such-opener";
  LinkOpener::Open("https://example.org/");
  ASSERT_EQ(Log::Lines().size(), 1u);
  EXPECT_EQ(Log::Lines()[0].rfind("Open link failed: hollowmere-no-such-opener", 0), 0u) << Log::Lines()[0];

  Log::Clear();
  LinkOpener::program = "false";
  LinkOpener::Open("https://example.org/");
  LinkOpener::Reap(true);
  EXPECT_TRUE(Log::Contains("Open link failed: false exited with 1"));
}

}  // namespace
}  // namespace hm
