/*
 * Checks the token helper and the request field checks by calling them directly with values just
 * inside and just outside each accepted form, with no server or store involved. The token
 * functions are exercised along the path a token takes: made, checked for form, hashed, and
 * compared by hash. The cases share no state, so they can run in any order.
 */
#include "PlayerToken.h"

#include <gtest/gtest.h>

#include <set>

#include "RequestChecks.h"

namespace hm {
namespace {

TEST(PlayerTokenTest, TokensAreFreshHexAndHashedWithSha256) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    std::optional<std::string> t = PlayerToken::New();
    ASSERT_TRUE(t);
    EXPECT_TRUE(PlayerToken::WellFormed(*t)) << *t;
    seen.insert(*t);
  }
  EXPECT_EQ(seen.size(), 64u);
  // The standard's own test vector.
  const TokenHash abc = PlayerToken::Hash("abc");
  const uint8_t expected[32] = {0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                                0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  EXPECT_TRUE(PlayerToken::SameHash(abc.data(), expected));
  TokenHash other = abc;
  // One bit is flipped in the last byte here and one in the first byte below, so a comparison that
  // leaves out either end of the 32 bytes fails one of the two checks.
  other[31] ^= 1;
  EXPECT_FALSE(PlayerToken::SameHash(abc.data(), other.data()));
  other = abc;
  other[0] ^= 0x80;
  EXPECT_FALSE(PlayerToken::SameHash(abc.data(), other.data()));
}

TEST(PlayerTokenTest, OnlyATokensFormIsLookedUp) {
  EXPECT_TRUE(PlayerToken::WellFormed(std::string(64, 'f')));
  // Of the two strings with a stray character at the end or throughout, each still has 64
  // characters, so length alone cannot refuse it.
  for (const std::string& bad : {std::string(63, 'a'), std::string(65, 'a'), std::string(64, 'A'), std::string(64, 'g'),
                                 std::string(63, 'a') + " ", std::string()})
    EXPECT_FALSE(PlayerToken::WellFormed(bad)) << bad;
}

TEST(RequestChecksTest, RunIdsModesAndAchievementIds) {
  EXPECT_TRUE(RequestChecks::RunId(std::string(16, 'a')));
  EXPECT_TRUE(RequestChecks::RunId("0123abcd-EF45-6789-aaaa-bbbbccccdddd"));
  EXPECT_TRUE(RequestChecks::RunId(std::string(64, '-')));
  // 15 is one below the shortest accepted length and 65 one above the longest; the other two have
  // an accepted length but hold an underscore or a space.
  for (const std::string& bad : {std::string(15, 'a'), std::string(65, 'a'), std::string(16, '_'), std::string("abcdefgh ijklmnop")})
    EXPECT_FALSE(RequestChecks::RunId(bad)) << bad;
  EXPECT_TRUE(RequestChecks::Mode("classic"));
  EXPECT_TRUE(RequestChecks::Mode("hardcore"));
  EXPECT_FALSE(RequestChecks::Mode("Classic"));
  EXPECT_FALSE(RequestChecks::Mode(""));
  EXPECT_TRUE(RequestChecks::AchievementId("a"));
  EXPECT_TRUE(RequestChecks::AchievementId("climb:100.stairs_x-1"));
  EXPECT_FALSE(RequestChecks::AchievementId(""));
  EXPECT_FALSE(RequestChecks::AchievementId(std::string(65, 'a')));
  EXPECT_FALSE(RequestChecks::AchievementId("a b"));
  EXPECT_FALSE(RequestChecks::AchievementId("<script>"));
}

}  // namespace
}  // namespace hm
