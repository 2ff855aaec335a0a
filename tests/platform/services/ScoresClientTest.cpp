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
      {200, "<html>welcome to the hotel wifi</html>", Answer::Later, "200"},
      {200, R"({"accepted":false})", Answer::Later, "200"},
      {422, R"({"accepted":false,"reason":"score differs"})", Answer::Refused, "score differs"},
      {422, R"({"accepted":false,"reason":"replay unreadable","detail":"line 3"})", Answer::Refused, "replay unreadable: line 3"},
      {422, "<html>unprocessable</html>", Answer::Later, "422"},
      {422, R"({"error":"something"})", Answer::Later, "422"},
      {409, R"({"error":"run id reused"})", Answer::Refused, "run id reused"},
      {403, R"({"error":"player blocked"})", Answer::Refused, "player blocked"},
      {403, "<html>forbidden by the proxy</html>", Answer::Later, "403"},
      {413, R"({"error":"body too large"})", Answer::Refused, "413"},
      {413, "<html>nginx</html>", Answer::Later, "413"},
      {400, R"({"error":"bad mode"})", Answer::Refused, "400"},
      {400, "not json", Answer::Later, "400"},
      {401, R"({"error":"bad token"})", Answer::SignInAgain, "signing in again"},
      {401, "<html>log in to the portal</html>", Answer::Later, "401"},
      {429, R"({"error":"rate limited"})", Answer::Later, "429"},
      {503, R"({"error":"busy"})", Answer::Later, "503"},
      {503, R"({"error":"verifier failed"})", Answer::Later, "503"},
      // A front of the scaled layout past its wait for the verdict, and a run parked after every try.
      {503, R"({"error":"still verifying"})", Answer::Later, "503"},
      {503, R"({"error":"parked","detail":"failed on every one of 3 tries"})", Answer::Later, "503"},
      {502, "<html>bad gateway</html>", Answer::Later, "502"},
      {504, "", Answer::Later, "504"},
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
