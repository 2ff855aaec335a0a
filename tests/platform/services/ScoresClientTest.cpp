// What an answer of the score server means for a queued run, whichever transport carried it: only an
// acceptance or a refusal for good may take a run out of the queue; a busy, rate-limited or unreachable
// server keeps it for later.
#include "platform/services/online/ScoresClient.h"

#include <gtest/gtest.h>

#include <string>

namespace hm {
namespace {

using Answer = ScoresClient::RunAnswer;

TEST(ScoresClient, EachAnswerDecidesWhetherTheRunStaysQueued) {
  const QueuedRun run{"0123456789abcdef", "classic", 12, "replay", ""};
  struct Case {
    int status;
    const char* body;
    Answer want;
    const char* inLine;
  };
  const Case cases[] = {
      {200, R"({"accepted":true,"score":12,"best":12,"rank":1,"duplicate":false})", Answer::Accepted, "accepted, score 12, rank 1"},
      {200, R"({"accepted":true,"score":12,"rank":2,"duplicate":true})", Answer::Accepted, "was already in"},
      {422, R"({"accepted":false,"reason":"score differs"})", Answer::Refused, "score differs"},
      {413, R"({"error":"body too large"})", Answer::Refused, "413"},
      {400, "not json", Answer::Refused, "400"},
      {401, R"({"error":"bad token"})", Answer::SignInAgain, "signing in again"},
      {429, R"({"error":"rate limited"})", Answer::Later, "429"},
      {503, R"({"error":"busy"})", Answer::Later, "503"},
      {500, "", Answer::Later, "500"},
      {0, "", Answer::Later, "cannot be reached"},
  };
  for (const Case& c : cases) {
    std::string line;
    EXPECT_EQ(ScoresClient::ReadRunAnswer(run, c.status, c.body, line), c.want) << c.status << " " << c.body;
    EXPECT_NE(line.find(c.inLine), std::string::npos) << line;
  }
}

TEST(ScoresClient, OnlyAWellFormedTokenIsTakenFromASignInAnswer) {
  const std::string good(64, 'a');
  EXPECT_EQ(ScoresClient::TokenOf(R"({"name":"Ann","token":")" + good + "\"}"), good);
  for (const std::string& body : {std::string(R"({"name":"Ann"})"), R"({"token":")" + std::string(63, 'a') + "\"}",
                                 R"({"token":")" + std::string(64, 'A') + "\"}", std::string(R"({"token":5})"),
                                 std::string("[1,2]"), std::string("garbage")})
    EXPECT_EQ(ScoresClient::TokenOf(body), "") << body;
}

TEST(ScoresClient, LeaderboardRowsAreReadAndOtherBodiesRefused) {
  std::vector<LeaderboardRow> rows;
  ASSERT_TRUE(ScoresClient::ReadLeaderboard(
      R"({"mode":"classic","entries":[{"rank":1,"name":"Ann","score":80,"date":"2026-12-23"},{"rank":2,"name":"Bo","score":7,"date":"2026-12-22"}]})",
      rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].rank, 2);
  EXPECT_EQ(rows[1].name, "Bo");
  EXPECT_EQ(rows[1].score, 7);
  EXPECT_EQ(rows[0].date, "2026-12-23");
  rows.clear();
  EXPECT_FALSE(ScoresClient::ReadLeaderboard(R"({"error":"busy"})", rows));
  EXPECT_FALSE(ScoresClient::ReadLeaderboard("<html>", rows));
  EXPECT_TRUE(rows.empty());
}

}  // namespace
}  // namespace hm
