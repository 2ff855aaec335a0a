// The online games client against a small server on a loopback port that speaks the score server's API:
// sign-in keeps the token (its owner's only, never in the log), runs wait in the data folder while the
// server is away and go out once it is back (also after the app restarts), a run sent again after a lost
// answer counts once, the queue stays within its bounds, and a damaged queue file is kept aside.
#include <gtest/gtest.h>

#include <functional>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "TestSupport.h"
#include "platform/FileIO.h"
#include "platform/InputScript.h"
#include "platform/Scene.h"
#include "platform/Log.h"
#include "platform/services/ServiceCalls.h"
#include "platform/services/ServiceScreen.h"
#include "platform/services/online/OnlineGamesClient.h"
#include "platform/services/online/RunQueue.h"
#include "platform/services/online/TicketBook.h"

namespace hm {
namespace {

constexpr char kToken[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Just enough of the score server: players, runs kept by run id, achievements, a leaderboard. It can lose
// the answer to a run it has stored (as a dropped connection would), once.
class FakeServer {
 public:
  FakeServer() {
    http_.Post("/v1/players", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      ++signIns;
      auto body = nlohmann::json::parse(req.body);
      res.status = 201;
      res.set_content(nlohmann::json{{"name", body["name"]}, {"token", kToken}}.dump(), "application/json");
    });
    http_.Post("/v1/runs", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      ++posts;
      if (req.get_header_value("Authorization") != std::string("Bearer ") + kToken) {
        res.status = 401;
        return;
      }
      auto body = nlohmann::json::parse(req.body);
      const std::string id = body["run_id"];
      const bool duplicate = !runs.insert({id, body["claimed_score"].get<int64_t>()}).second;
      runTickets[id] = body.value("ticket_id", "");
      if (loseNextAnswer) {  // stored, but the answer never arrives
        loseNextAnswer = false;
        res.status = 503;
        return;
      }
      res.status = 200;
      res.set_content(nlohmann::json{{"accepted", true}, {"score", body["claimed_score"]}, {"best", 1}, {"rank", 1},
                                     {"duplicate", duplicate}}
                          .dump(),
                      "application/json");
    });
    http_.Post("/v1/tickets", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      if (req.get_header_value("Authorization") != std::string("Bearer ") + kToken) {
        res.status = 401;
        return;
      }
      auto body = nlohmann::json::parse(req.body);
      nlohmann::json list = nlohmann::json::array();
      for (int i = 0; i < body.value("count", 1); ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "%032x", ++ticketsIssued);
        seeds[id] = 7000 + static_cast<uint64_t>(ticketsIssued);
        list.push_back({{"id", id}, {"mode", body["mode"]}, {"seed", std::to_string(seeds[id])},
                        {"issued", 1}, {"expires", static_cast<int64_t>(std::time(nullptr)) + 14 * 86400}});
      }
      res.status = 201;
      res.set_content(nlohmann::json{{"tickets", list}}.dump(), "application/json");
    });
    http_.Post("/v1/achievements", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      auto body = nlohmann::json::parse(req.body);
      achievements[body["id"]] = body["progress"];
      res.set_content(R"({"ok":true})", "application/json");
    });
    http_.Get(R"(/v1/leaderboards/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(m_);
      res.set_content(nlohmann::json{{"mode", req.matches[1]}, {"entries", req.matches[1] == "classic" ? classicEntries : nlohmann::json::array({
          {{"rank", 1}, {"name", "Ann"}, {"score", 80}, {"date", "2026-12-23"}}})}}
                          .dump(),
                      "application/json");
    });
    port = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeServer() {
    http_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }
  size_t stored() {
    std::lock_guard lock(m_);
    return runs.size();
  }

  std::mutex m_;
  int port = 0;
  int signIns = 0, posts = 0;
  bool loseNextAnswer = false;
  std::map<std::string, int64_t> runs;
  std::map<std::string, std::string> runTickets;  ///< the ticket each run came with
  std::map<std::string, uint64_t> seeds;          ///< of each ticket handed out
  int ticketsIssued = 0;
  std::map<std::string, double> achievements;
  /// The classic board's rows (the hardcore one holds Ann's 80).
  nlohmann::json classicEntries = nlohmann::json::array({{{"rank", 1}, {"name", "Ann"}, {"score", 80}, {"date", "2026-12-23"}}});

 private:
  httplib::Server http_;
  std::thread thread_;
};

// A port nothing listens on, so a connection is refused at once: one the kernel gave a socket that is
// closed again without listening. (A server that only binds keeps its socket listening, unanswered, and a
// client then waits for its whole timeout.)
int ClosedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) close(fd);
  return port;
}

std::string Recording(float mode, int frames = 10, uint64_t seed = 1) {
  InputScript s;
  s.seed = seed;
  s.mode = mode;
  for (int i = 0; i < frames; ++i) s.Append(InputFrame{});
  return s.Serialize();
}

struct Online : ::testing::Test {
  test::TempDir dir;
  void SetUp() override {
    Log::Clear();
    ServiceCalls::Clear();
  }
  void TearDown() override { ServiceCalls::Clear(); }
  OnlineConfig Config(const std::string& server) {
    OnlineConfig c;
    c.server = server;
    c.playerName = "Ann";
    c.dataDir = dir.path();
    c.retrySeconds = 3600;  // the tests decide when to try again
    c.timeoutMs = 10000;  // a loaded two-core machine may be slow to answer; no test waits for a timeout
    return c;
  }
  // Tickets of both modes in the folder, as an earlier session online left them: Ann's (the fake
  // server's token's).
  void HoldTickets() {
    TicketBook book(dir.File(OnlineGamesClient::kTicketsFile), [](std::string) {});
    book.Load();
    std::vector<HeldTicket> held;
    for (int i = 0; i < 4; ++i)
      for (const char* mode : {"classic", "hardcore"}) {
        char id[40];
        std::snprintf(id, sizeof id, "%032x", 0xa000 + static_cast<int>(held.size()));
        held.push_back({id, mode, 9000 + held.size(), ScoresClient::WallNow() + 14 * 86400, ScoresClient::Owner(kToken), false});
      }
    ASSERT_TRUE(book.Add(held, ScoresClient::WallNow()));
  }
  // The recording of a run the game starts now in `mode`, as the game starts one: on a held ticket's seed.
  static std::string OnTicket(OnlineGamesClient& client, float mode, int frames = 10) {
    const std::optional<uint64_t> seed = client.TakeSeed(mode);
    EXPECT_TRUE(seed) << "no ticket held";
    return Recording(mode, frames, seed.value_or(0));
  }
  // Lets the client finish what it was asked and runs its results on this (the main) thread.
  static void Settle(OnlineGamesClient& client) {
    ASSERT_TRUE(client.Drain(10000));
    ServiceCalls::RunPending();
  }
};

TEST_F(Online, SignInKeepsTheTokenForItsOwnerOnlyAndNeverLogsIt) {
  FakeServer server;
  {
    OnlineGamesClient client(Config(server.address()));
    bool result = false;
    client.SignIn([&](bool ok) { result = ok; });
    Settle(client);
    EXPECT_TRUE(result);
    EXPECT_TRUE(client.IsSignedIn());
    client.recordedRun = [r = OnTicket(client, 0)] { return r; };
    client.ReportScore(5, "classic", nullptr);
    client.ReportProgress("classic100", 100, nullptr);
    Settle(client);
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.File(OnlineGamesClient::kTokenFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const std::string& line : Log::Lines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  EXPECT_EQ(server.achievements["classic100"], 100);
  // The next session signs in with the kept token: no second player.
  OnlineGamesClient again(Config(server.address()));
  again.SignIn(nullptr);
  Settle(again);
  EXPECT_TRUE(again.IsSignedIn());
  EXPECT_EQ(server.signIns, 1);
}

TEST_F(Online, ARunMadeOfflineWaitsInTheFolderAndIsSentOnceAfterARestart) {
  const std::string away = "http://127.0.0.1:" + std::to_string(ClosedPort());
  HoldTickets();
  {
    OnlineGamesClient client(Config(away));
    client.recordedRun = [r = OnTicket(client, 1)] { return r; };
    int result = -1;
    client.ReportScore(42, "hardcore", [&](bool ok) { result = ok; });
    Settle(client);
    EXPECT_EQ(result, 0) << "not sent yet";
    EXPECT_EQ(client.queued(), 1u);
  }  // the app closes
  RunQueue onDisk(dir.File(OnlineGamesClient::kQueueFile), [](std::string) {});
  onDisk.Load();
  ASSERT_EQ(onDisk.runs().size(), 1u);
  EXPECT_EQ(onDisk.runs()[0].mode, "hardcore");
  EXPECT_EQ(onDisk.runs()[0].claimedScore, 42);
  const std::string id = onDisk.runs()[0].runId;
  EXPECT_GE(id.size(), 16u);

  FakeServer server;  // the server is back; the app starts again
  OnlineGamesClient client(Config(server.address()));
  client.Activate();
  Settle(client);
  EXPECT_EQ(client.queued(), 0u);
  ASSERT_EQ(server.stored(), 1u);
  EXPECT_EQ(server.runs.count(id), 1u) << "sent under the id it was made with";
  onDisk.Load();
  EXPECT_TRUE(onDisk.runs().empty()) << "and gone from the folder";
}

// An achievement earned while the server cannot be reached (the rift's is earned once, ever) waits in
// the folder as a run does, and goes out when the server is back.
TEST_F(Online, AnAchievementEarnedOfflineWaitsInTheFolderAndIsSentAfterARestart) {
  const std::string away = "http://127.0.0.1:" + std::to_string(ClosedPort());
  {
    OnlineGamesClient client(Config(away));
    int result = -1;
    client.ReportProgress("shadow", 100, [&](bool ok) { result = ok; });
    Settle(client);
    EXPECT_EQ(result, 0) << "not sent yet";
  }
  RunQueue onDisk(dir.File(OnlineGamesClient::kQueueFile), [](std::string) {});
  onDisk.Load();
  ASSERT_EQ(onDisk.progress().size(), 1u);
  EXPECT_EQ(onDisk.progress()[0].id, "shadow");

  FakeServer server;
  OnlineGamesClient client(Config(server.address()));
  client.Activate();
  Settle(client);
  EXPECT_EQ(server.achievements["shadow"], 100);
  onDisk.Load();
  EXPECT_TRUE(onDisk.progress().empty()) << "and gone from the folder";
}

// A token file that is there but holds no token we can use is kept aside and said; the runs waiting
// under it are that player's, so the sign-in with --player-name that follows never sends them, while
// its own runs go out.
TEST_F(Online, ATokenFileThatCannotBeUsedIsKeptAsideAndItsPlayersRunsAreNotSentAsAnother) {
  const std::string token = dir.File(OnlineGamesClient::kTokenFile);
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool(const std::string&)> isIt;  // the kept file is what was there
  } cases[] = {
      {"not a token", [&] { FileIO::WriteAtomic(token, "not a token\n"); },
       [](const std::string& p) { return std::filesystem::is_regular_file(p) && std::filesystem::file_size(p) == 12; }},
      {"too large", [&] { FileIO::WriteAtomic(token, std::string(5000, 'a')); },
       [](const std::string& p) { return std::filesystem::file_size(p) == 5000; }},
      {"a folder", [&] { std::filesystem::create_directory(token); },
       [](const std::string& p) { return std::filesystem::is_directory(p); }},
      {"a FIFO", [&] { ::mkfifo(token.c_str(), 0600); }, [](const std::string& p) { return std::filesystem::is_fifo(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    Log::Clear();
    {
      // A run of the token's player, waiting from an earlier session (as earlier builds wrote it, no owner).
      RunQueue earlier(dir.File(OnlineGamesClient::kQueueFile), [](std::string) {});
      ASSERT_TRUE(earlier.Push({"earlier-0123456789abcdef", "classic", 77, Recording(0), "", std::string(32, 'e')}));
    }
    c.make();
    FakeServer server;
    {
      OnlineGamesClient client(Config(server.address()));
      client.Activate();
      Settle(client);
      client.recordedRun = [r = OnTicket(client, 0, 12)] { return r; };
      client.ReportScore(5, "classic", nullptr);
      Settle(client);
    }
    EXPECT_EQ(server.runs.count("earlier-0123456789abcdef"), 0u) << "another player's run sent as Ann's";
    EXPECT_EQ(server.stored(), 1u) << "Ann's own run goes out";
    std::vector<std::string> aside;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind(std::string(OnlineGamesClient::kTokenFile) + ".bad-", 0) == 0)
        aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u) << "kept aside once";
    EXPECT_TRUE(c.isIt(aside[0]));
    bool said = false;
    for (const std::string& l : Log::Lines()) said = said || (l.find(token) != std::string::npos && l.find("kept as") != std::string::npos);
    EXPECT_TRUE(said) << "not said";
    RunQueue onDisk(dir.File(OnlineGamesClient::kQueueFile), [](std::string) {});
    onDisk.Load();
    ASSERT_EQ(onDisk.runs().size(), 1u) << "the other player's run is kept";
    EXPECT_EQ(onDisk.runs()[0].runId, "earlier-0123456789abcdef");
  }
}

TEST_F(Online, ARunSentAgainAfterALostAnswerCountsOnce) {
  FakeServer server;
  HoldTickets();
  OnlineGamesClient client(Config(server.address()));
  client.recordedRun = [r = OnTicket(client, 0)] { return r; };
  server.loseNextAnswer = true;
  int result = -1;
  client.ReportScore(7, "classic", [&](bool ok) { result = ok; });
  Settle(client);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(client.queued(), 1u) << "no answer: it waits";
  EXPECT_EQ(server.stored(), 1u) << "though the server has it";
  // The next run goes out with the waiting one before it.
  client.recordedRun = [r = OnTicket(client, 0, 11)] { return r; };
  client.ReportScore(9, "classic", [&](bool ok) { result = ok; });
  Settle(client);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(client.queued(), 0u);
  EXPECT_EQ(server.posts, 3);
  EXPECT_EQ(server.stored(), 2u) << "two runs, each counted once";
  EXPECT_TRUE(std::any_of(Log::Lines().begin(), Log::Lines().end(),
                          [](const std::string& l) { return l.find("was already in") != std::string::npos; }))
      << "the server said the resent run was one it had";
}

// Tickets are fetched ahead once signed in; a run started on one carries that ticket, and the folder is
// topped up again; a run that began on no ticket (none held, or a seed of its own) is never sent.
TEST_F(Online, ARunGoesOutOnTheTicketItsSeedCameFromAndARunOnNoneStaysHere) {
  FakeServer server;
  OnlineGamesClient client(Config(server.address()));
  client.Activate();
  Settle(client);
  EXPECT_EQ(server.ticketsIssued, 8) << "four of each mode, fetched ahead";
  const std::optional<uint64_t> seed = client.TakeSeed(0);
  ASSERT_TRUE(seed);
  std::string ticket;
  for (const auto& [id, s] : server.seeds)
    if (s == *seed) ticket = id;
  ASSERT_FALSE(ticket.empty()) << "the seed is one the server gave";
  client.recordedRun = [r = Recording(0, 10, *seed)] { return r; };
  int result = -1;
  client.ReportScore(5, "classic", [&](bool ok) { result = ok; });
  Settle(client);
  EXPECT_EQ(result, 1);
  ASSERT_EQ(server.runTickets.size(), 1u);
  EXPECT_EQ(server.runTickets.begin()->second, ticket) << "sent with the ticket its seed came from";
  EXPECT_EQ(server.ticketsIssued, 9) << "the used one replaced";

  // A seed of the run's own: no ticket, nothing sent, said once in the log.
  const int posts = server.posts;
  client.recordedRun = [] { return Recording(0, 12, 424242); };
  client.ReportScore(6, "classic", [&](bool ok) { result = ok; });
  Settle(client);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(server.posts, posts);
  EXPECT_EQ(client.queued(), 0u) << "not queued either";
  EXPECT_TRUE(Log::Contains("Scores: the run that just ended was played without a ticket from the server; it stays on this device"));
}

// The tickets held outlive the app: the next start, offline, plays on them; one a run of the earlier
// process began on is not handed out again. A damaged ticket file is kept aside with a log line.
TEST_F(Online, HeldTicketsOutliveARestartAndADamagedFileIsKeptAside) {
  FakeServer server;
  uint64_t seen = 0;
  {
    OnlineGamesClient client(Config(server.address()));
    client.Activate();
    Settle(client);
    seen = client.TakeSeed(1).value_or(0);  // a run begun, and the app closed mid-run
    ASSERT_NE(seen, 0u);
  }
  const std::string away = "http://127.0.0.1:" + std::to_string(ClosedPort());
  {
    OnlineGamesClient client(Config(away));
    std::set<uint64_t> seeds;
    for (int i = 0; i < 4; ++i)
      if (std::optional<uint64_t> s = client.TakeSeed(1)) seeds.insert(*s);
    EXPECT_EQ(seeds.size(), 3u) << "the three left of four";
    EXPECT_EQ(seeds.count(seen), 0u) << "the one taken before is not handed out again";
    for (uint64_t s : seeds) EXPECT_GT(s, 7000u);
    EXPECT_TRUE(client.TakeSeed(0)) << "the other mode's are its own";
  }
  const std::string path = dir.File(OnlineGamesClient::kTicketsFile);
  ASSERT_TRUE(FileIO::WriteAtomic(path, "{\"tickets\": [{\"id\": 7}]}"));
  Log::Clear();
  {
    OnlineGamesClient client(Config(away));
    EXPECT_EQ(client.TakeSeed(0), std::nullopt);
    Settle(client);
  }
  ServiceCalls::RunPending();
  int aside = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind(std::string(OnlineGamesClient::kTicketsFile) + ".bad-", 0) == 0) ++aside;
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(std::any_of(Log::Lines().begin(), Log::Lines().end(), [&](const std::string& l) {
    return l.find(path) != std::string::npos && l.find("kept as") != std::string::npos;
  })) << "said";
}

// Runs an earlier build queued without a ticket: the file still reads, they stay in it, and they are
// never sent (the server would refuse them); said once.
TEST_F(Online, RunsQueuedBeforeTicketsAreKeptAndNeverSent) {
  {
    RunQueue earlier(dir.File(OnlineGamesClient::kQueueFile), [](std::string) {});
    ASSERT_TRUE(earlier.Push({"old-run-0123456789abcd", "classic", 30, Recording(0), ScoresClient::Owner(kToken), ""}));
  }
  FakeServer server;
  OnlineGamesClient client(Config(server.address()));
  for (double progress : {50.0, 60.0}) {  // each report goes through the queue
    client.ReportProgress("shadow", progress, nullptr);
    Settle(client);
  }
  EXPECT_EQ(server.achievements["shadow"], 60);
  EXPECT_EQ(server.posts, 0);
  EXPECT_EQ(client.queued(), 0u) << "nothing waits to be sent";
  RunQueue onDisk(dir.File(OnlineGamesClient::kQueueFile), [](std::string) {});
  onDisk.Load();
  ASSERT_EQ(onDisk.runs().size(), 1u);
  EXPECT_EQ(onDisk.runs()[0].runId, "old-run-0123456789abcd");
  const auto said = std::count_if(Log::Lines().begin(), Log::Lines().end(), [](const std::string& l) {
    return l.find("played before runs had tickets") != std::string::npos;
  });
  EXPECT_EQ(said, 1);
}

TEST_F(Online, TheQueueKeepsItsBoundsAndSetsABadFileAside) {
  std::vector<std::string> said;
  const std::string path = dir.File("queue.json");
  {
    RunQueue q(path, [&](std::string l) { said.push_back(l); }, 3, 1 << 20);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(q.Push({"run-" + std::to_string(i) + "-0123456789ab", "classic", i, "x", ""}));
    ASSERT_EQ(q.runs().size(), 3u);
    EXPECT_EQ(q.runs().front().runId, "run-2-0123456789ab") << "the oldest went first";
    EXPECT_EQ(said.size(), 2u) << "one line per run dropped";
  }
  {
    said.clear();
    RunQueue bytes(dir.File("bytes.json"), [&](std::string l) { said.push_back(l); }, 100, 1000);
    for (int i = 0; i < 4; ++i) bytes.Push({"big-" + std::to_string(i) + "-0123456789ab", "classic", i, std::string(300, 'r'), ""});
    EXPECT_LE(bytes.bytes(), 1000u);
    EXPECT_EQ(bytes.runs().back().runId, "big-3-0123456789ab");
    EXPECT_FALSE(bytes.Push({"huge-0123456789abcd", "classic", 1, std::string(2000, 'r'), ""})) << "never fits";
  }
  const struct {
    const char* what;
    std::string text;
  } bad[] = {{"not JSON", "{runs"}, {"no list", R"({"runs":{}})"}, {"a run without its replay", R"({"runs":[{"run_id":"a","mode":"classic","claimed_score":1}]})"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(FileIO::WriteAtomic(path, c.text));
    said.clear();
    RunQueue q(path, [&](std::string l) { said.push_back(l); });
    q.Load();
    EXPECT_TRUE(q.runs().empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("kept as"), std::string::npos) << said[0];
    EXPECT_FALSE(std::filesystem::exists(path)) << "moved aside, not left to be written over";
    int aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().rfind("queue.json.bad-", 0) == 0) ++aside;
    EXPECT_GE(aside, 1);
  }
}

// Two reports of the same recording (the game and the app both reporting the run's end) send it once.
TEST_F(Online, ARecordingIsReportedOnce) {
  FakeServer server;
  HoldTickets();
  OnlineGamesClient client(Config(server.address()));
  client.recordedRun = [r = OnTicket(client, 1)] { return r; };
  std::vector<bool> results;
  for (int i = 0; i < 2; ++i) client.ReportScore(3, "hardcore", [&](bool ok) { results.push_back(ok); });
  Settle(client);
  EXPECT_EQ(results, (std::vector<bool>{false, true})) << "the second report is refused at once, the first sent";
  EXPECT_EQ(server.posts, 1);
}

// The menu reports a run in the frame it ends, before the app's recorder has closed the recording: the
// report waits for it and goes out once, when the recorder says the run is recorded.
TEST_F(Online, AReportBeforeTheRecordingWaitsForIt) {
  FakeServer server;
  HoldTickets();
  OnlineGamesClient client(Config(server.address()));
  bool recorded = false;
  client.recordedRun = [&recorded, r = OnTicket(client, 1)] { return recorded ? r : std::string(); };
  client.awaitsRecording = true;
  std::vector<bool> results;
  client.ReportScore(3, "hardcore", [&](bool ok) { results.push_back(ok); });
  Settle(client);
  EXPECT_TRUE(results.empty()) << "no answer while the recording is still open";
  EXPECT_EQ(server.posts, 0);
  recorded = true;
  client.RunRecorded();
  client.RunRecorded();  // a second end with nothing waiting sends nothing
  Settle(client);
  EXPECT_EQ(results, (std::vector<bool>{true}));
  EXPECT_EQ(server.posts, 1);
  EXPECT_FALSE(Log::Contains("Scores: no recorded run to send"));
}

TEST_F(Online, TheLeaderboardsComeBackOnTheMainThreadAsRows) {
  FakeServer server;
  OnlineGamesClient client(Config(server.address()));
  std::map<std::string, std::vector<LeaderboardRow>> got;
  const auto main = std::this_thread::get_id();
  bool onMain = true;
  client.onLeaderboard = [&](const std::string& mode, const std::vector<LeaderboardRow>& rows) {
    onMain = onMain && std::this_thread::get_id() == main;
    got[mode] = rows;
  };
  client.ShowLeaderboards();
  Settle(client);
  EXPECT_TRUE(onMain);
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(got["hardcore"].size(), 1u);
  EXPECT_EQ(got["hardcore"][0].name, "Ann");
  EXPECT_EQ(got["hardcore"][0].score, 80);
}

// Without a taker of its own the rows go to the game's leaderboard screen, both boards on one card. A
// name is drawn as at most 16 plain characters, whatever the server sent; the player's own row stands out.
TEST_F(Online, TheLeaderboardScreenShowsTheServersRowsBoundedAndPlain) {
  FakeServer server;
  server.classicEntries = nlohmann::json::array({
      {{"rank", 1}, {"name", "<b>Mallory</b>\n\u0001and then some more"}, {"score", 90}, {"date", "2026-12-23<i>"}},
      {{"rank", 2}, {"name", "ann"}, {"score", 80}, {"date", "2026-12-22"}},
      {{"rank", 3}, {"name", "Zo\u00eb"}, {"score", 70}, {"date", "2026-12-21"}},
  });
  Scene scene(1);
  OnlineGamesClient client(Config(server.address()));
  client.ShowLeaderboards();
  Settle(client);
  ServiceScreen* screen = ServiceScreen::current();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->title(), "LEADERBOARDS");
  std::vector<std::tuple<std::string, std::string, bool>> got;
  for (const ServiceScreenRow& r : screen->rows()) got.emplace_back(r.left, r.right, r.done);
  const std::vector<std::tuple<std::string, std::string, bool>> want = {
      {"CLASSIC", "", false},
      {"1. ?b?Mallory??b???", "90   2026-12-23", false},
      {"2. ann", "80   2026-12-22", true},
      {"3. Zo?", "70   2026-12-21", false},
      {"HARDCORE", "", false},
      {"1. Ann", "80   2026-12-23", true},
  };
  EXPECT_EQ(got, want);
  screen->Close();
}

TEST_F(Online, TheLeaderboardScreenSaysWhenTheServerCannotBeReached) {
  Scene scene(1);
  OnlineGamesClient client(Config("http://127.0.0.1:" + std::to_string(ClosedPort())));
  client.ShowLeaderboards();
  Settle(client);
  ASSERT_NE(ServiceScreen::current(), nullptr);
  int notes = 0;
  for (const ServiceScreenRow& r : ServiceScreen::current()->rows())
    notes += r.kind == ServiceScreenRow::Kind::Note && r.left == "The server cannot be reached";
  EXPECT_EQ(notes, 2);
  ServiceScreen::current()->Close();
}

}  // namespace
}  // namespace hm
