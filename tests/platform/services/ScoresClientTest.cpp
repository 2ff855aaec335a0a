// What an answer of the score server means for a queued run, whichever transport carried it: only an
// acceptance or a refusal for good may take a run out of the queue; a busy, rate-limited or unreachable
// server keeps it for later.
#include "platform/services/online/ScoresClient.h"

#include <gtest/gtest.h>

#include "platform/InputScript.h"
#include <nlohmann/json.hpp>

#include <string>

namespace hm {
namespace {

using Answer = ScoresClient::RunAnswer;

// The status alone does not decide: ReadRunAnswer must also find the body it expects. A 403 with a
// JSON error refuses the run, while a 403 with an HTML page, as a proxy might send, keeps it
// queued.
TEST(ScoresClient, EachAnswerDecidesWhetherTheRunStaysQueued) {
  const QueuedRun run{"0123456789abcdef", "classic", 12, "replay", ""};
  struct Case {
    int status;
    const char* body;
    Answer want;
    // A part of the text written to the line, not all of it, so the wording around it can change
    // without breaking the row.
    const char* inLine;
  };
  // Most statuses below 500 come in pairs, one body in the server's own form and one not. A 200
  // counts only with "accepted":true, and a 422 only with "accepted":false and a reason, so
  // {"error":"something"} under 422 stays Later. From 500 up even a JSON error means Later, and
  // status 0 stands for no answer at all.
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
    // Declared inside the loop so that text left by an earlier row cannot satisfy the search
    // below.
    std::string line;
    EXPECT_EQ(ScoresClient::ReadRunAnswer(run, c.status, c.body, line), c.want) << c.status << " " << c.body;
    EXPECT_NE(line.find(c.inLine), std::string::npos) << line;
  }
}

// Bad input must give an empty string rather than an exception, which would fail the test.
TEST(ScoresClient, OnlyAWellFormedTokenIsTakenFromASignInAnswer) {
  const std::string good(64, 'a');
  EXPECT_EQ(ScoresClient::TokenOf(R"({"name":"Ann","token":")" + good + "\"}"), good);
  // Each body breaks one thing: no token, 63 characters instead of 64, capitals, a number for a
  // string, an array for the object, and text that is not JSON.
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
  // An ASSERT, since the lines below index rows and must not run on a shorter vector.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].rank, 2);
  EXPECT_EQ(rows[1].name, "Bo");
  EXPECT_EQ(rows[1].score, 7);
  EXPECT_EQ(rows[0].date, "2026-12-23");
  // Emptied first, so that the last check shows the two failed reads added no rows.
  rows.clear();
  EXPECT_FALSE(ScoresClient::ReadLeaderboard(R"({"error":"busy"})", rows));
  EXPECT_FALSE(ScoresClient::ReadLeaderboard("<html>", rows));
  EXPECT_TRUE(rows.empty());
}

// A row names its run where the server keeps its recording; an id that could not be one is left out,
// since it goes into a path.
TEST(ScoresClient, ARowsRunIdIsReadOnlyWhenItIsOne) {
  std::vector<LeaderboardRow> rows;
  // These entries carry no date and the body no mode, yet the read succeeds, so neither is
  // required.
  ASSERT_TRUE(ScoresClient::ReadLeaderboard(
      R"({"entries":[{"rank":1,"name":"Ann","score":80,"run_id":"run-ann-0001"},{"rank":2,"name":"Bo","score":7},)"
      R"({"rank":3,"name":"Cy","score":5,"run_id":"../../v1/players"},{"rank":4,"name":"Di","score":4,"run_id":12}]})",
      rows));
  // A bad id costs a row only its runId: all four rows stay, and the missing id, the one with
  // slashes and the number each read as empty.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].runId, "run-ann-0001");
  EXPECT_EQ(rows[1].runId, "");
  EXPECT_EQ(rows[2].runId, "");
  EXPECT_EQ(rows[3].runId, "");
  EXPECT_EQ(ScoresClient::RecordingPath("run-ann-0001"), "/v1/runs/run-ann-0001/recording");
}

// A fetched recording is outside input: the run asked for, of the mode it says, readable, bounded.
TEST(ScoresClient, ARecordingAnswerIsCheckedBeforeItIsPlayed) {
  // Serialize supplies a replay that really parses, so a refusal further down comes from the one
  // thing its row changes. Mode 0 is the one that answers call "classic".
  InputScript script;
  script.seed = 42;
  script.mode = 0;
  const std::string replay = script.Serialize();
  // Building the body through the JSON library escapes whatever the replay text contains, such as
  // quotes or line breaks.
  auto answer = [&](const std::string& id, const std::string& mode, const std::string& text) {
    return nlohmann::json{{"run_id", id}, {"name", "Ann"}, {"mode", mode}, {"score", 3}, {"replay", text}}.dump();
  };
  InputScript out;
  std::string why;
  ASSERT_TRUE(ScoresClient::ReadRecording(answer("run-1-abcdefgh", "classic", replay), "run-1-abcdefgh", out, why)) << why;
  EXPECT_EQ(out.seed, 42u);
  struct Case {
    const char* what;
    std::string body;
    const char* says;
  };
  // The first three rows each change one argument of the accepted answer above. The last is a
  // single byte over the limit and all spaces, which is not JSON either; expecting "larger" pins
  // that the size is reported ahead of the parse failure.
  const Case cases[] = {
      {"another run's", answer("run-2-abcdefgh", "classic", replay), "another run"},
      {"another mode's", answer("run-1-abcdefgh", "hardcore", replay), "mode"},
      {"not a recording", answer("run-1-abcdefgh", "classic", "garbage"), "replay"},
      {"an error", R"({"error":"no such recording"})", "not a recording"},
      {"not JSON", "<html>", "not a recording"},
      {"too large", std::string(ScoresClient::kMaxRecordingBytes + 1, ' '), "larger"},
  };
  for (const Case& c : cases) {
    InputScript none;
    // A mark unlike the replay's seed of 42. In the rows with the wrong run or mode the replay
    // itself is readable, so filling the script before those checks would turn 7 into 42.
    none.seed = 7;
    // Without this, a refusal that set no message could pass on the previous row's text.
    why.clear();
    EXPECT_FALSE(ScoresClient::ReadRecording(c.body, "run-1-abcdefgh", none, why)) << c.what;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(none.seed, 7u) << c.what << ": nothing is taken from a refused answer";
  }
}

}  // namespace
}  // namespace hm
