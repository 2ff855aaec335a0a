// The scaled layout under faults, as operators meet them: fronts and verifier processes over a Redis
// Cluster of the test's own, runs sent by clients that keep a run until it is decided (as the game
// does), and meanwhile a verifier killed, a master killed (its replica promoted, the old master back
// as a replica) and the front restarted. Every run answered "accepted" must be on the board once, and
// its ticket used by it alone.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <atomic>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "LocalScoreServer.h"
#include "RedisCluster.h"
#include "RedisClusterProcess.h"
#include "RedisProcess.h"
#include "RedisStore.h"
#include "ShortRun.h"
#include "StreamQueue.h"
#include "TicketSecret.h"

extern char** environ;

namespace hm {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// A verifier process of the server's own program, killed at once or stopped when it goes.
struct VerifierProcess {
  explicit VerifierProcess(const std::string& redis) {
    std::vector<std::string> args{HM_SCORES_BIN, "--role", "verifier", "--store", "redis", "--redis", redis,
                                  "--redis-prefix", "f", "--workers", "1", "--claim-idle", "1", "--redis-wait", "1",
                                  "--redis-wait-ms", "1000"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~VerifierProcess() { End(SIGTERM); }
  void End(int signal) {
    if (pid <= 0) return;
    kill(pid, signal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
  }
  pid_t pid = -1;
};

struct Front {
  Front(const test::TempDir& dir, const std::string& redis) {
    StreamQueue::Settings q;
    q.redis = redis;
    q.prefix = "f";
    q.claimIdle = 1s;
    ScoreServer::Settings s;
    s.queue = std::make_shared<StreamQueue>(q);
    s.queueWaitSeconds = 5;
    s.addressPerSecond = s.addressBurst = 1e6;
    s.playerRunsPerSecond = s.playerRunsBurst = 1e6;
    auto store = std::make_unique<RedisStore>(redis, "f");
    EXPECT_TRUE(store->ok()) << store->error();
    server.StartIn(dir, s, {}, std::move(store));
  }
  ~Front() { server.Close(); }
  test::LocalScoreServer server;
};

TEST(ScaledLayoutFaultTest, EveryAcceptedRunIsOnTheBoardOnceAfterAVerifierAMasterAndAFrontFail) {
  if (RedisProcess::FindProgram().empty() || RedisClusterProcess::FindCli().empty())
    GTEST_SKIP() << "redis-server or redis-cli is not installed";
  RedisClusterProcess cluster;
  ASSERT_TRUE(cluster.ok()) << cluster.error();
  test::TempDir dir;
  auto front = std::make_unique<Front>(dir, cluster.address());
  std::atomic<int> port{front->server.port};
  auto a = std::make_unique<VerifierProcess>(cluster.address());
  auto b = std::make_unique<VerifierProcess>(cluster.address());
  ASSERT_GT(a->pid, 0);
  ASSERT_GT(b->pid, 0);

  constexpr int kRuns = 60;
  std::vector<std::string> tokens;
  for (int i = 0; i < kRuns; ++i) {
    auto r = front->server.client->Post("/v1/players", json{{"name", "P" + std::to_string(i)}}.dump(), "application/json");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 201) << r->body;
    tokens.push_back(json::parse(r->body).value("token", ""));
  }
  const test::ShortRun& run = test::ShortClassicRun();
  const std::string replay = run.script.Serialize();
  // Each run on a ticket of its player's for the run's seed, put straight into the store (the route
  // hands out seeds nobody chooses; the front checks the ticket, a verifier marks it used).
  std::vector<std::string> tickets;
  {
    RedisStore issuer(cluster.address(), "f");
    ASSERT_TRUE(issuer.ok()) << issuer.error();
    const int64_t now = front->server.now.load();  // the fronts' clock, pinned
    for (int i = 0; i < kRuns; ++i) {
      tickets.push_back(TicketSecret::NewId().value_or(""));
      issuer.IssueTickets("P" + std::to_string(i), {Ticket{tickets.back(), "", "classic", run.script.seed, now - 3600, now + 86400, ""}},
                          8, now);
    }
  }

  // Clients that keep each run until it is decided, sending it again under its id (as the game does).
  std::atomic<int> next{0}, accepted{0};
  std::vector<int> status(kRuns, 0);
  const auto deadline = std::chrono::steady_clock::now() + 150s;
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c)
    clients.emplace_back([&] {
      for (int i; (i = next++) < kRuns;) {
        const json body{{"run_id", "fault-run-" + std::to_string(i) + "-000000"}, {"mode", "classic"},
                        {"claimed_score", run.result.score}, {"replay", replay}, {"ticket_id", tickets[static_cast<size_t>(i)]}};
        while (std::chrono::steady_clock::now() < deadline) {
          httplib::Client cli("127.0.0.1", port);
          cli.set_read_timeout(20, 0);
          auto r = cli.Post("/v1/runs", {{"Authorization", "Bearer " + tokens[static_cast<size_t>(i)]}}, body.dump(),
                            "application/json");
          if (r && (r->status == 200 || r->status == 422 || r->status == 409)) {
            status[static_cast<size_t>(i)] = r->status;
            if (r->status == 200) ++accepted;
            break;
          }
          std::this_thread::sleep_for(200ms);
        }
        std::this_thread::sleep_for(150ms);  // paced, so that the faults below fall amid the load
      }
    });
  // Waits for `count` accepted runs; a fault after the last run would show nothing.
  auto waitFor = [&](int count) {
    while (accepted < count && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_LT(next.load(), kRuns) << "runs are still being sent";
  };

  // A verifier dies mid-work; another is started in its place.
  waitFor(6);
  a->End(SIGKILL);
  a = std::make_unique<VerifierProcess>(cluster.address());
  // The master of the board's slot dies: its replica takes over; the old master comes back as a replica
  // (so that the replica wait can be kept again).
  waitFor(15);
  std::string boardMaster;
  {
    RedisCluster router(cluster.address());
    for (const std::string& m : router.Masters()) {
      const size_t colon = m.rfind(':');
      timeval t{1, 0};
      redisContext* ctx = redisConnectWithTimeout("127.0.0.1", std::atoi(m.c_str() + colon + 1), t);
      if (!ctx || ctx->err) continue;
      auto* r = static_cast<redisReply*>(redisCommand(ctx, "ZCARD f:{classic:all}:board"));
      if (r && r->type == REDIS_REPLY_INTEGER) boardMaster = m;
      if (r) freeReplyObject(r);
      redisFree(ctx);
    }
  }
  ASSERT_FALSE(boardMaster.empty());
  ASSERT_TRUE(cluster.Kill(boardMaster));
  std::this_thread::sleep_for(4s);  // the node timeout and an election
  ASSERT_TRUE(cluster.Restart(boardMaster));
  // The front restarts (on a new port, as a new process would, behind its balancer).
  waitFor(35);
  front.reset();
  front = std::make_unique<Front>(dir, cluster.address());
  port = front->server.port;
  for (auto& t : clients) t.join();

  RedisStore store(cluster.address(), "f");
  ASSERT_TRUE(store.ok()) << store.error();
  std::set<std::string> acceptedNames;
  for (int i = 0; i < kRuns; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(status[static_cast<size_t>(i)], 200) << "every honest run was accepted in the end";
    if (status[static_cast<size_t>(i)] == 200) acceptedNames.insert("P" + std::to_string(i));
    const std::optional<Ticket> ticket = store.FindTicket(tickets[static_cast<size_t>(i)]);
    ASSERT_TRUE(ticket);
    EXPECT_EQ(ticket->usedBy, status[static_cast<size_t>(i)] == 200 ? "fault-run-" + std::to_string(i) + "-000000" : "")
        << "used by its run alone";
  }
  const std::vector<ScoreEntry> top = store.Top("classic", 100);
  std::map<std::string, int> onBoard;
  for (const ScoreEntry& e : top) ++onBoard[e.name];
  for (const std::string& name : acceptedNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(onBoard[name], 1) << "on the board, once";
    EXPECT_EQ(store.Best(name, "classic")->score, run.result.score);
  }
  EXPECT_EQ(top.size(), acceptedNames.size()) << "nothing else on the board";
}

}  // namespace
}  // namespace hm
