#include "TicketSecret.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "TestSupport.h"

namespace hm {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TicketSecretTest, SeedsAreTheHmacOfTheIdWithinTheGamesSeeds) {
  // RFC 4231's second case: HMAC-SHA256("Jefe", ...) begins 5bdcc146bf60754e.
  EXPECT_EQ(TicketSecret::SeedOf("Jefe", "what do ya want for nothing?"), 0x5bdcc146bf60754eull);
  // The top bit never set, whatever the MAC: seeds run 0 .. 2^63-1.
  for (int i = 0; i < 64; ++i) EXPECT_LT(TicketSecret::SeedOf("k", std::to_string(i)), 1ull << 63);
  std::set<std::string> ids;
  for (int i = 0; i < 64; ++i) {
    const std::optional<std::string> id = TicketSecret::NewId();
    ASSERT_TRUE(id);
    EXPECT_TRUE(TicketSecret::WellFormed(*id)) << *id;
    ids.insert(*id);
  }
  EXPECT_EQ(ids.size(), 64u);
  for (const std::string& bad : {std::string(31, 'a'), std::string(33, 'a'), std::string(32, 'A'), std::string(32, '/')})
    EXPECT_FALSE(TicketSecret::WellFormed(bad)) << bad;
}

// Made once, readable by its owner only, and the same at every start; a file that is no secret, or that
// others may read, stops the server and is left as it is.
TEST(TicketSecretTest, TheSecretFileIsMadeOnceAndNeverWrittenOver) {
  test::TempDir dir;
  const std::string path = dir.File("ticket-secret");
  std::string error;
  const std::optional<std::string> made = TicketSecret::Load(path, error);
  ASSERT_TRUE(made) << error;
  EXPECT_EQ(made->size(), TicketSecret::kBytes);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(TicketSecret::Load(path, error), made) << "read back, not made anew";

  const std::string damaged = dir.File("damaged");
  std::ofstream(damaged) << "short";
  chmod(damaged.c_str(), 0600);
  EXPECT_EQ(TicketSecret::Load(damaged, error), std::nullopt);
  EXPECT_NE(error.find("holds no ticket secret"), std::string::npos) << error;
  EXPECT_EQ(Read(damaged), "short") << "never replaced";

  const std::string open = dir.File("open");
  std::ofstream(open) << std::string(TicketSecret::kBytes, 'x');
  chmod(open.c_str(), 0644);
  EXPECT_EQ(TicketSecret::Load(open, error), std::nullopt);
  EXPECT_NE(error.find("chmod 600"), std::string::npos) << error;
  EXPECT_EQ(TicketSecret::Load(dir.File("no-folder/secret"), error), std::nullopt);
}

}  // namespace
}  // namespace hm
