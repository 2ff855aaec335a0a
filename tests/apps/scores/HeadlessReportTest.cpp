// The headless app as a score server's client: its bot runs go to a real server (on loopback, verifying
// with the real worker program) through the desktop's online service, and wait in the data folder while
// the server cannot be reached.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>

#include "RunVerifier.h"
#include "ScoreServer.h"
#include "SqliteStore.h"
#include "LocalScoreServer.h"
#include "TestSupport.h"
#include "platform/services/online/ScoresClient.h"

namespace hm {
namespace {

using nlohmann::json;

// A port nothing listens on: one a socket was given, and gave back without listening.
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0;
  close(fd);
  return ok ? ntohs(a.sin_port) : 1;
}

// What one run of the headless app printed: its exit status and each run's line.
struct Headless {
  int status = -1;
  std::vector<json> runs;
  std::string log;  // what it wrote to stderr, to show when its status is not the one expected
};
Headless RunHeadless(const std::string& args) {
  Headless out;
  test::TempDir errDir;
  const std::string errFile = errDir.File("stderr");
  const std::string command = std::string(HM_HEADLESS_BIN) + " " + args + " 2>" + errFile;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  const int rc = pclose(p);
  out.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  if (const auto err = test::ReadAll(errFile)) out.log.assign(err->begin(), err->end());
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    json line = json::parse(text.substr(at, end - at), nullptr, false);
    if (line.is_object() && line.contains("score")) out.runs.push_back(std::move(line));
  }
  return out;
}

struct HeadlessReport : ::testing::Test, test::LocalScoreServer {
  void StartServer() { StartIn(serverDir); }
  void TearDown() override { Close(); }
  // Runs on tickets have seeds nobody picks: a frame cap far beyond the bot's usual runs, so that they
  // end (one cut off at the cap is never reported, and is counted as such below).
  std::string Args(int port, uint64_t seed, int runs, const char* mode = "classic", int frames = 60000) const {
    return std::string("--bot --mode ") + mode + " --frames " + std::to_string(frames) + " --seed " + std::to_string(seed) + " --runs " + std::to_string(runs) +
           " --data-dir " + gameDir.path() + " --scores-server http://127.0.0.1:" + std::to_string(port) +
           " --player-name HeadlessBot";
  }
  /// A start online that plays nothing to its end (its one run is cut at its first frame, and a run that
  /// never ended is not reported): it signs in and fetches tickets. Then time passes on the server, as
  /// much as the runs to come may last: a run can be no longer than the time since its ticket.
  void FetchTickets(const char* mode = "classic") {
    const Headless fetch = RunHeadless(Args(port, 1, 1, mode, 1));
    EXPECT_EQ(fetch.status, 0) << fetch.log;
    now += 3600;
  }
  size_t Queued() const {
    const auto bytes = test::ReadAll(gameDir.File(ScoresClient::kQueueFile));
    if (!bytes) return 0;
    const json q = json::parse(bytes->begin(), bytes->end(), nullptr, false);
    return q.is_object() && q.contains("runs") ? q["runs"].size() : 0;
  }

  test::TempDir serverDir, gameDir;
};

TEST_F(HeadlessReport, RunsMadeWhileTheServerIsDownWaitInTheFolderAndAllArriveVerifiedOnce) {
  StartServer();
  FetchTickets();
  Close();
  const Headless offline = RunHeadless(Args(ClosedPort(), 6, 2));
  ASSERT_EQ(offline.runs.size(), 2u);
  const auto ended = [](const Headless& h) {
    return static_cast<size_t>(std::count_if(h.runs.begin(), h.runs.end(), [](const json& r) { return r["ended"] != "timeout"; }));
  };
  ASSERT_GT(ended(offline), 0u) << offline.log;
  EXPECT_EQ(offline.status, 4) << "runs are left waiting\n" << offline.log;
  EXPECT_EQ(Queued(), ended(offline)) << "each run on a ticket it holds";

  StartServer();
  const Headless online = RunHeadless(Args(port, 8, 1));
  ASSERT_EQ(online.runs.size(), 1u);
  EXPECT_EQ(online.status, 0) << online.log;
  EXPECT_EQ(Queued(), 0u) << "every run sent";

  int best = 0;
  for (const Headless* h : {&offline, &online})
    for (const json& r : h->runs)
      if (r["ended"] != "timeout") best = std::max(best, r["score"].get<int>());
  auto board = client->Get("/v1/leaderboards/classic");
  ASSERT_TRUE(board);
  const json rows = json::parse(board->body)["entries"];
  ASSERT_EQ(rows.size(), 1u) << board->body;
  EXPECT_EQ(rows[0]["name"], "HeadlessBot");
  EXPECT_EQ(rows[0]["score"], best) << "the best of the three runs, as the server replayed it";
  auto health = client->Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(json::parse(health->body)["refused"], json::object()) << "no run refused: each recording replayed alike";

  // A later start signs in with the token kept in the folder (signing up again would find the name taken).
  now += 3600;
  const Headless again = RunHeadless(Args(port, 6, 1));
  EXPECT_EQ(again.status, 0) << again.log;
  EXPECT_EQ(Queued(), 0u);
}

// Without a ticket held (none fetched yet, the server away) a run is played all the same, and never sent.
TEST_F(HeadlessReport, RunsPlayedWithoutATicketStayHere) {
  const Headless offline = RunHeadless(Args(ClosedPort(), 6, 1));
  ASSERT_EQ(offline.runs.size(), 1u);
  EXPECT_EQ(offline.status, 0) << "nothing waits\n" << offline.log;
  EXPECT_EQ(Queued(), 0u);
  EXPECT_NE(offline.log.find("played without a ticket"), std::string::npos) << offline.log;
  EXPECT_EQ(offline.runs[0]["seed"], 6) << "its own seed, as without a server";
}

TEST_F(HeadlessReport, TheSessionsRunsAreReportedAsTheyEnd) {
  StartServer();
  FetchTickets("hardcore");
  const Headless session = RunHeadless(Args(port, 38, 3, "hardcore") + " --session");
  ASSERT_EQ(session.runs.size(), 3u);
  EXPECT_EQ(session.status, 0) << session.log;
  EXPECT_EQ(Queued(), 0u);
  int best = 0;
  for (const json& r : session.runs) {
    EXPECT_TRUE(r["verified"].get<bool>());
    best = std::max(best, r["score"].get<int>());
  }
  auto mine = client->Get("/v1/players/HeadlessBot/best?mode=hardcore");
  ASSERT_TRUE(mine);
  ASSERT_EQ(mine->status, 200) << mine->body;
  EXPECT_EQ(json::parse(mine->body)["score"], best);
}

}  // namespace
}  // namespace hm
