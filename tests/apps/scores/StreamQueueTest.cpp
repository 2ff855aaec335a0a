// The scaled layout's work queue on a Redis of the test's own: a run held by a verifier that dies is
// taken over after the idle time and counted once, a run that fails on every try is parked with its
// reason, decided runs leave the stream, and a front answers with the verdict.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <httplib.h>

#include <future>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

#include "DayStaircase.h"
#include "LocalScoreServer.h"
#include "PlayerToken.h"
#include "QueueVerifier.h"
#include "RedisProcess.h"
#include "RedisStore.h"
#include "RunVerifier.h"
#include "ShortRun.h"
#include "StreamQueue.h"
#include "TicketSecret.h"

namespace hm {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

struct StreamQueueTest : ::testing::Test {
  void SetUp() override {
    if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed";
    ASSERT_TRUE(redis.ok()) << redis.error();
    store = std::make_unique<RedisStore>(redis.address(), "t");
    ASSERT_TRUE(store->ok()) << store->error();
    ASSERT_TRUE(store->CreatePlayer("Ann", PlayerToken::Hash("a"), "2026-12-01"));
  }
  std::unique_ptr<StreamQueue> Queue(const std::string& consumer, int maxTries = 3) {
    StreamQueue::Settings s;
    s.redis = redis.address();
    s.prefix = "t";
    s.consumer = consumer;
    s.maxTries = maxTries;
    s.claimIdle = 150ms;  // a quiet verifier is taken over quickly here
    s.block = 50ms;
    auto q = std::make_unique<StreamQueue>(s);
    EXPECT_TRUE(q->ok()) << q->error();
    return q;
  }
  std::unique_ptr<RunVerifier> Verifier(const std::string& program = HM_SCORES_BIN) {
    RunVerifier::Settings v;
    v.workerProgram = program;
    v.workers = 1;
    return std::make_unique<RunVerifier>(v);
  }
  // A run of Ann's on a ticket of her own (one per run id, put straight into the store), as a front
  // queues it once it has checked the ticket.
  StreamRun Run(const std::string& id, int64_t claimed) {
    const test::ShortRun& r = test::ShortClassicRun();
    std::string& ticket = tickets[id];
    if (ticket.empty()) {
      ticket = TicketSecret::NewId().value_or("");
      const int64_t now = ScoreServer::UnixNow();
      store->IssueTickets("Ann", {Ticket{ticket, "", "classic", r.script.seed, now - 3600, now + 86400, ""}}, 100, now);
    }
    return StreamRun{"", "Ann", "classic", id, r.script.Serialize(), "2026-12-23", "digest-" + id, claimed, 0, ticket};
  }
  // Steps `v` until a run is decided or parked (or 20 s pass, for a machine that is very slow).
  QueueVerifier::Result StepUntilDone(QueueVerifier& v) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
      const QueueVerifier::Result r = v.Step();
      if (r == QueueVerifier::Result::Decided || r == QueueVerifier::Result::Parked) return r;
    }
    return QueueVerifier::Result::None;
  }

  RedisProcess redis;
  std::unique_ptr<RedisStore> store;
  std::map<std::string, std::string> tickets;  // by run id
  std::map<std::string, std::string> tokens;   // by player
};

// The first verifier takes the run, records it in the store and dies before its verdict and its
// acknowledgement; another takes it over after the idle time, replays it again, and the run counts once.
TEST_F(StreamQueueTest, ARunHeldByAVerifierThatDiedIsTakenOverAndCountsOnce) {
  auto front = Queue("front");
  const int64_t score = test::ShortClassicRun().result.score;
  auto answer = std::async(std::launch::async, [&] { return front->SubmitAndAwait(Run("takeover-run-0001", score), 30s); });
  auto dead = Queue("dead");
  std::optional<StreamRun> held;
  for (int i = 0; i < 400 && !held; ++i) held = dead->Next();
  ASSERT_TRUE(held) << "the run reached the queue";
  EXPECT_EQ(held->deliveries, 1);
  ASSERT_TRUE(store->SubmitTicketRun(held->name, held->mode, held->runId, held->ticketId, score, held->date,
                                     held->digest));  // and then it died

  auto verifier = Verifier();
  auto live = Queue("live");
  Metrics metrics;
  QueueVerifier::Settings vs;
  vs.metrics = &metrics;
  QueueVerifier v(*live, *verifier, *store, vs);
  ASSERT_EQ(StepUntilDone(v), QueueVerifier::Result::Decided);
  EXPECT_EQ(metrics.Value("hm_scores_replay_seconds"), 1) << "the takeover's replay, timed";
  EXPECT_EQ(metrics.Value("hm_scores_verdicts_total", {{"verdict", "accepted"}, {"reason", "new"}}), 1);
  std::optional<QueueVerdict> verdict = answer.get();
  ASSERT_TRUE(verdict) << "the front heard the verdict in time";
  EXPECT_EQ(verdict->status, 200) << verdict->body;
  const json body = json::parse(verdict->body);
  EXPECT_EQ(body["accepted"], true);
  EXPECT_EQ(body["score"], score);
  EXPECT_EQ(store->Top("classic", 10).size(), 1u) << "counted once";
  EXPECT_EQ(store->Best("Ann", "classic")->score, score);
  EXPECT_EQ(store->FindTicket(tickets["takeover-run-0001"])->usedBy, "takeover-run-0001") << "used once, by its run";
  EXPECT_EQ(live->Depth(), 0) << "the decided run left the stream";
  // A resend is answered from the verdict, and queues nothing.
  verdict = front->SubmitAndAwait(Run("takeover-run-0001", score), 1s);
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->status, 200);
  EXPECT_EQ(live->Depth(), 0);
}

// A run of the day's staircase, verified from the queue, counts on the day's board only and leaves its
// ticket for the next run, as a single server has it.
TEST_F(StreamQueueTest, ADaysRunFromTheQueueGoesToTheDaysBoard) {
  auto front = Queue("front");
  const test::ShortRun& r = test::ShortClassicRun();
  const std::string ticket = TicketSecret::NewId().value_or("");
  const int64_t now = ScoreServer::UnixNow();
  const std::string day = DayStaircase::Board("classic", "2026-12-23");
  store->IssueTickets("Ann", {Ticket{ticket, "", day, r.script.seed, now - 3600, now + 86400, ""}}, 100, now);
  StreamRun run{"", "Ann", "classic", "day-queued-run-01", r.script.Serialize(), "2026-12-23", "digest-d1",
                r.result.score, 0, ticket};
  auto answer = std::async(std::launch::async, [&] { return front->SubmitAndAwait(run, 30s); });
  auto verifier = Verifier();
  auto live = Queue("live");
  QueueVerifier v(*live, *verifier, *store, QueueVerifier::Settings{});
  ASSERT_EQ(StepUntilDone(v), QueueVerifier::Result::Decided);
  std::optional<QueueVerdict> verdict = answer.get();
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->status, 200) << verdict->body;
  EXPECT_EQ(store->Top(day, 10).size(), 1u);
  EXPECT_TRUE(store->Top("classic", 10).empty()) << "the day's runs stay off the all-time board";
  EXPECT_EQ(store->FindTicket(ticket)->usedBy, "") << "a day's ticket is left for the next run";
}

// A refusal recorded by a verifier that died before acknowledging it is decided again, and counted once.
TEST_F(StreamQueueTest, ARefusalDecidedTwiceIsCountedOnce) {
  auto front = Queue("front");
  const int64_t wrong = test::ShortClassicRun().result.score + 1;
  auto answer = std::async(std::launch::async, [&] { return front->SubmitAndAwait(Run("refused-run-0001", wrong), 30s); });
  auto dead = Queue("dead");
  std::optional<StreamRun> held;
  for (int i = 0; i < 400 && !held; ++i) held = dead->Next();
  ASSERT_TRUE(held);
  ASSERT_TRUE(dead->Record(*held, QueueVerdict{422, R"({"accepted":false,"reason":"score differs"})", 0}));
  store->CountRefusal("score differs");  // and then it died

  auto verifier = Verifier();
  auto live = Queue("live");
  QueueVerifier v(*live, *verifier, *store, {});
  ASSERT_EQ(StepUntilDone(v), QueueVerifier::Result::Decided);
  std::optional<QueueVerdict> verdict = answer.get();
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->status, 422);
  EXPECT_EQ(json::parse(verdict->body)["reason"], "score differs");
  EXPECT_EQ(store->Refusals()["score differs"], 1);
  EXPECT_EQ(live->Depth(), 0);
}

// A run no worker can replay (here every worker dies at once) is tried, taken over, tried again, and
// parked with the reason of its last failure; its sender hears 503 and keeps it.
TEST_F(StreamQueueTest, ARunThatFailsOnEveryTryIsParkedWithItsReason) {
  auto front = Queue("front", 2);
  auto answer = std::async(std::launch::async, [&] { return front->SubmitAndAwait(Run("poison-run-00001", 1), 30s); });
  auto verifier = Verifier("/bin/false");
  auto live = Queue("live", 2);
  Metrics metrics;
  QueueVerifier::Settings vs;
  vs.metrics = &metrics;
  QueueVerifier v(*live, *verifier, *store, vs);
  std::vector<QueueVerifier::Result> seen;
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until && (seen.empty() || seen.back() != QueueVerifier::Result::Parked)) {
    const QueueVerifier::Result r = v.Step();
    if (r != QueueVerifier::Result::None) seen.push_back(r);
  }
  const std::vector<QueueVerifier::Result> expected{QueueVerifier::Result::Retry, QueueVerifier::Result::Retry,
                                                    QueueVerifier::Result::Parked};
  EXPECT_EQ(seen, expected) << "two tries, then parked";
  EXPECT_EQ(metrics.Value("hm_scores_retries_total"), 2);
  EXPECT_EQ(metrics.Value("hm_scores_verdicts_total", {{"verdict", "parked"}, {"reason", "every try failed"}}), 1);
  std::optional<QueueVerdict> verdict = answer.get();
  ASSERT_TRUE(verdict);
  EXPECT_EQ(verdict->status, 503);
  EXPECT_GT(verdict->retryAfter, 60);
  const json body = json::parse(verdict->body);
  EXPECT_EQ(body["error"], "parked");
  EXPECT_NE(body["detail"].get<std::string>().find("tries"), std::string::npos) << body;
  EXPECT_EQ(live->Parked(), 1);
  EXPECT_EQ(live->Depth(), 0) << "off the work queue";
  EXPECT_TRUE(store->Top("classic", 10).empty());
  EXPECT_TRUE(store->Refusals().empty()) << "not the run's fault as far as anyone knows";
}

// A stateless front over HTTP: the run goes through the queue to a verifier, and the client hears the
// verdict as from a single server (200 accepted, 422 refused). The front checks the run's ticket itself,
// before anything is queued: a run on no ticket or on one used already never reaches a verifier.
TEST_F(StreamQueueTest, AFrontAnswersWithTheVerifiersVerdict) {
  test::TempDir dir;
  test::LocalScoreServer server;
  ScoreServer::Settings s;
  s.queue = Queue("front");
  s.queueWaitSeconds = 30;
  auto verifier = Verifier();
  auto live = Queue("live");
  Metrics decided;
  QueueVerifier::Settings vs;
  vs.metrics = &decided;
  QueueVerifier v(*live, *verifier, *store, vs);
  v.Start();
  server.StartIn(dir, s, {}, std::make_unique<RedisStore>(redis.address(), "t"));
  auto signup = server.client->Post("/v1/players", R"({"name":"Bob"})", "application/json");
  ASSERT_TRUE(signup);
  const std::string token = json::parse(signup->body).value("token", "");
  const test::ShortRun& r = test::ShortClassicRun();
  const int64_t now = server.now.load();
  auto ticket = [&] {
    const std::string id = TicketSecret::NewId().value_or("");
    store->IssueTickets("Bob", {Ticket{id, "", "classic", r.script.seed, now - 3600, now + 86400, ""}}, 100, now);
    return id;
  };
  auto send = [&](const std::string& id, int64_t claimed, const std::string& ticketId) {
    httplib::Headers h{{"Authorization", "Bearer " + token}};
    json run{{"run_id", id}, {"mode", "classic"}, {"claimed_score", claimed}, {"replay", r.script.Serialize()}};
    if (!ticketId.empty()) run["ticket_id"] = ticketId;
    return server.client->Post("/v1/runs", h, run.dump(), "application/json");
  };
  const std::string first = ticket();
  auto ok = send("front-run-000001", r.result.score, first);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200) << ok->body;
  EXPECT_EQ(json::parse(ok->body)["score"], r.result.score);
  EXPECT_EQ(store->FindTicket(first)->usedBy, "front-run-000001") << "the verifier used the ticket as it recorded the run";
  auto refused = send("front-run-000002", r.result.score + 1, ticket());
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 422) << refused->body;
  EXPECT_EQ(json::parse(refused->body)["reason"], "score differs");
  struct Case {
    const char* runId;
    std::string ticketId;
    const char* reason;
  };
  for (const Case& c : {Case{"front-run-000003", first, "ticket used"}, Case{"front-run-000004", "", "no ticket"},
                        Case{"front-run-000005", std::string(32, 'f'), "ticket unknown"}}) {
    SCOPED_TRACE(c.reason);
    auto answer = send(c.runId, r.result.score, c.ticketId);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 422) << answer->body;
    EXPECT_EQ(json::parse(answer->body)["reason"], c.reason);
  }
  EXPECT_EQ(decided.Value("hm_scores_verdicts_total", {{"verdict", "accepted"}, {"reason", "new"}}) +
                decided.Value("hm_scores_verdicts_total", {{"verdict", "refused"}, {"reason", "score differs"}}),
            2);
  EXPECT_EQ(decided.Value("hm_scores_replay_seconds"), 2) << "the ticket refusals were the front's, unreplayed";
  auto board = server.client->Get("/v1/leaderboards/classic");
  ASSERT_TRUE(board);
  EXPECT_EQ(json::parse(board->body)["entries"].size(), 1u);
  auto health = server.client->Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(json::parse(health->body)["queued"], 0) << "the work queue's undecided runs, none left";
  v.Stop();
  server.Close();
}

// A front settles its replay budgets with the CPU time the verifier's worker reported: estimated at
// nothing, an endless recording (replayed to its last frame and refused) still spends its sender's
// small budget, and their next run waits (429) while another player's run is verified.
TEST_F(StreamQueueTest, AFrontChargesTheVerifiersReplayTime) {
  test::TempDir dir;
  test::LocalScoreServer server;
  ScoreServer::Settings s;
  s.queue = Queue("front");
  s.queueWaitSeconds = 30;
  s.replaySecondsPerFrame = 0;  // the charge is what the replay took, and nothing before it
  s.playerReplayBurst = 0.01;  // CPU seconds: the endless replay takes several times that
  s.playerReplayPerSecond = 1e-6;
  auto verifier = Verifier();
  auto live = Queue("live");
  QueueVerifier v(*live, *verifier, *store, {});
  v.Start();
  server.StartIn(dir, s, {}, std::make_unique<RedisStore>(redis.address(), "t"));
  const test::ShortRun& r = test::ShortClassicRun();
  InputScript endless;
  endless.mode = 0;
  endless.seed = r.script.seed;
  for (int i = 0; i < 150000; ++i) endless.Append(InputFrame{});
  const int64_t now = server.now.load();
  auto send = [&](const std::string& name, const std::string& id, const InputScript& script, int64_t claimed) {
    auto signup = server.client->Post("/v1/players", json{{"name", name}}.dump(), "application/json");
    std::string token = signup && signup->status == 201 ? json::parse(signup->body).value("token", "") : "";
    if (token.empty()) token = tokens[name];
    tokens[name] = token;
    const std::string ticket = TicketSecret::NewId().value_or("");
    store->IssueTickets(name, {Ticket{ticket, "", "classic", r.script.seed, now - 3600, now + 86400, ""}}, 100, now);
    json run{{"run_id", id}, {"mode", "classic"}, {"claimed_score", claimed}, {"replay", script.Serialize()},
             {"ticket_id", ticket}};
    return server.client->Post("/v1/runs", {{"Authorization", "Bearer " + token}}, run.dump(), "application/json");
  };
  auto first = send("Cy", "budget-run-000001", endless, 300);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 422) << first->body;
  EXPECT_EQ(json::parse(first->body)["reason"], "unfinished");
  auto next = send("Cy", "budget-run-000002", r.script, r.result.score);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 429) << next->body;
  EXPECT_EQ(json::parse(next->body)["error"], "replay budget spent");
  auto other = send("Di", "budget-run-000003", r.script, r.result.score);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200) << other->body << ": another player's budget is their own";
  v.Stop();
  server.Close();
}

}  // namespace
}  // namespace hm
