// The server over HTTP on loopback: sign-up, runs verified by the real worker program, boards, limits.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <httplib.h>
#include <sqlite3.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <set>
#include <tuple>
#include <memory>
#include <utility>
#include <nlohmann/json.hpp>
#include <thread>

#include "HeadlessRun.h"
#include "apps/AppSetup.h"
#include "RedisClusterProcess.h"
#include "RedisProcess.h"
#include "RedisStore.h"
#include "RunVerifier.h"
#include "ScoreServer.h"
#include "SqliteStore.h"
#include "DayStaircase.h"
#include "PlayerToken.h"
#include "TicketSecret.h"
#include "LocalScoreServer.h"
#include "TestSupport.h"
#include "platform/RunSettings.h"
#include "platform/FloatBits.h"
#include "platform/Clock.h"

namespace hm {
namespace {

using nlohmann::json;

// Honest bot runs, recorded once per test program: short ones that end before the frame cap.
struct Recorded {
  // The frames the bot played; its Serialize text is what the tests submit as the replay.
  InputScript script;
  RunResult result;
};
// Plays a seed at most once per mode and keeps the recording for the life of the program. A
// std::map does not move its entries when others are added, so the references handed out stay
// valid while FirstRun goes on scanning.
const Recorded& BotRecording(uint64_t seed, float mode) {
  static std::map<std::pair<uint64_t, float>, Recorded> cache;
  // try_emplace adds an empty entry only for a new key, and fresh says whether its run has still
  // to be played.
  auto [it, fresh] = cache.try_emplace({seed, mode});
  if (fresh) {
    AppData data("", AppData::Use::Scratch);  // as the headless app runs the bot: no saves in the working folder
    // Script and result are filled by the same call, so the score the tests claim belongs to the
    // frames they send.
    it->second.result = BotRun(seed, mode, 1.0f / 60, 20000, &it->second.script);
  }
  return it->second;
}
// The first bot run from seed 1 on in `mode` that ends with a score in [lo, hi] within the frame cap.
// Which seeds those are changes whenever the game does, so they are found, not named.
const Recorded& FirstRun(float mode, int lo, int hi) {
  for (uint64_t seed = 1; seed < 200; ++seed) {
    const Recorded& r = BotRecording(seed, mode);
    // A run stopped by the frame cap is passed over even if its score fits, since the tests need
    // recordings that reach their own end.
    if (r.result.ended != "timeout" && r.result.score >= lo && r.result.score <= hi) return r;
  }
  // ADD_FAILURE marks the test as failed but does not leave the function, so a valid recording is
  // still returned for the caller to hold.
  ADD_FAILURE() << "no bot run in the first 200 seeds scores " << lo << " to " << hi;
  return BotRecording(1, mode);
}
// The lower bound stays above zero so that a test can claim one point less than the score and
// still send a positive number.
const Recorded& Classic() { return FirstRun(0, 5, 60); }   // a short run
const Recorded& Hardcore() { return FirstRun(1, 3, 40); }
const Recorded& Long() { return FirstRun(0, 250, 400); }   // about 300 stairs

// The same recording with only its first `frames` frames, the header saying so.
InputScript FirstFrames(const InputScript& s, uint64_t frames) {
  // Copying first keeps everything in the script besides its frames; those are then read from the
  // source through a cursor and appended one at a time. Asking for more frames than the source has
  // gives all of them, because the loop also ends when Next does.
  InputScript out = s;
  out.ClearFrames();
  InputScript::Cursor c(s);
  InputFrame f;
  for (uint64_t i = 0; i < frames && c.Next(f); ++i) out.Append(f);
  return out;
}

// A raw connection to the test's server, for what httplib's client never sends: trickled headers,
// endless chunked bodies. Every wait on it is bounded.
struct RawConnection {
  explicit RawConnection(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval t{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
    }
  }
  ~RawConnection() {
    if (fd >= 0) close(fd);
  }
  bool Send(const std::string& text) {
    size_t at = 0;
    while (fd >= 0 && at < text.size()) {
      const ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
      if (n <= 0) {
        sendError = errno;
        return false;
      }
      at += static_cast<size_t>(n);
    }
    return fd >= 0;
  }
  int sendError = 0;  ///< errno of the send that failed (EAGAIN: it timed out)
  /// Whether the server has ended the connection (read to its end, or reset), without waiting.
  bool Ended() {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char buf[4096];
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) answer.append(buf, static_cast<size_t>(n));
    return n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }
  /// One answer of a kept-alive connection: read until its JSON body has ended (or 30 s pass).
  std::string ReadOne() {
    char buf[4096];
    for (ssize_t n; fd >= 0 && answer.find('}') == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0;)
      answer.append(buf, static_cast<size_t>(n));
    return std::exchange(answer, "");
  }
  /// What the server sends until it closes the connection (or 30 s pass).
  std::string ReadToEnd() {
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
    return answer;
  }
  int fd = -1;
  std::string answer;
};

struct ScoreServerTest : ::testing::Test, test::LocalScoreServer {
  void Start(ScoreServer::Settings settings = {}, RunVerifier::Settings verify = {},
             std::unique_ptr<ScoreStore> other = nullptr) {
    // A test that names no origins gets this one; OnlyConfiguredOriginsMayCallFromAPage counts on
    // it.
    if (settings.corsOrigins.empty()) settings.corsOrigins = {"http://127.0.0.1:8080"};
    StartIn(dir, std::move(settings), std::move(verify), std::move(other));
  }
  // dir is destroyed before the LocalScoreServer base, so the closing is done here, while the
  // folder object still exists.
  void TearDown() override { Close(); }

  httplib::Result Post(const std::string& path, const json& given, const std::string& token = "") {
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    json body = given;
    // A run goes with a ticket of its player's for its recording's seed, as a client's does, unless the
    // test names one (null: none at all).
    if (path == "/v1/runs" && body.is_object() && !body.contains("ticket_id")) {
      if (auto ticket = TicketFor(token, body)) body["ticket_id"] = *ticket;
    } else if (body.is_object() && body.contains("ticket_id") && body["ticket_id"].is_null()) {
      body.erase("ticket_id");
    }
    return client->Post(path.c_str(), h, body.dump(), "application/json");
  }
  // A ticket put straight into the store (the route hands out seeds nobody chooses, and these runs are
  // recorded from seeds of their own), issued a day ago for two weeks.
  std::string IssueTicket(const std::string& name, const std::string& mode, uint64_t seed, int64_t issued,
                          int64_t expires) {
    const std::string id = TicketSecret::NewId().value_or("");
    store->IssueTickets(name, {Ticket{id, "", mode, seed, issued, expires, ""}}, 1000, now.load());
    return id;
  }
  std::string IssueTicket(const std::string& name, const std::string& mode, uint64_t seed) {
    return IssueTicket(name, mode, seed, now.load() - 24 * 3600, now.load() + 13 * 24 * 3600);
  }
  std::optional<std::string> TicketFor(const std::string& token, const json& run) {
    if (!store || !PlayerToken::WellFormed(token)) return std::nullopt;
    const std::optional<std::string> name = store->PlayerByToken(PlayerToken::Hash(token));
    if (!name || !run.contains("replay") || !run["replay"].is_string() || !run.contains("mode") || !run["mode"].is_string())
      return std::nullopt;
    InputScript script;
    std::string why;
    const uint64_t seed = InputScript::Parse(run["replay"].get<std::string>(), script, why) ? script.seed : 0;
    return IssueTicket(*name, run["mode"].get<std::string>(), seed);
  }
  std::string SignUp(const std::string& name) {
    auto r = Post("/v1/players", {{"name", name}});
    EXPECT_TRUE(r);
    if (!r) return "";
    EXPECT_EQ(r->status, 201) << r->body;
    return json::parse(r->body).value("token", "");
  }
  json Run(const std::string& runId, const std::string& mode, int64_t claimed, const std::string& replay) {
    return {{"run_id", runId}, {"mode", mode}, {"claimed_score", claimed}, {"replay", replay}};
  }
  // Status and body of a run submission.
  std::pair<int, json> Submit(const std::string& token, const json& run) {
    auto r = Post("/v1/runs", run, token);
    if (!r) return {0, json()};
    return {r->status, json::parse(r->body, nullptr, false)};
  }

  test::TempDir dir;
};

TEST_F(ScoreServerTest, HonestRunsOfBothModesAreAcceptedAtTheirReplayedScore) {
  Start();
  const std::string token = SignUp("Ann");
  for (const Recorded* rec : {&Classic(), &Hardcore()}) {
    const std::string mode = RunSettings::ModeName(rec->script.mode);
    SCOPED_TRACE(mode);
    ASSERT_NE(rec->result.ended, "timeout") << "the bot's run ended";
    auto [status, body] = Submit(token, Run("honest-run-" + mode, mode, rec->result.score, rec->script.Serialize()));
    EXPECT_EQ(status, 200) << body;
    EXPECT_EQ(body["accepted"], true);
    EXPECT_EQ(body["score"], rec->result.score);
    EXPECT_EQ(body["best"], rec->result.score);
    EXPECT_EQ(body["rank"], 1);
    EXPECT_EQ(body["duplicate"], false);
    auto board = client->Get(("/v1/leaderboards/" + mode + "?limit=5").c_str());
    ASSERT_TRUE(board);
    EXPECT_EQ(json::parse(board->body)["entries"],
              json::parse(R"([{"rank":1,"name":"Ann","score":)" + std::to_string(rec->result.score) +
                          R"(,"date":"2026-12-23","run_id":"honest-run-)" + mode + R"("}])"));
  }
}

// Each edit of an honest recording is refused with its reason, and counted under it.
TEST_F(ScoreServerTest, EditedRunsAreRefusedAndCounted) {
  ScoreServer::Settings s;
  s.maxFrames = 5000;
  Start(s);
  const std::string token = SignUp("Ann");
  const Recorded& rec = Classic();
  const std::string text = rec.script.Serialize();
  // The first release's up byte cleared: the game never hears the finger lift, the first hop goes on
  // rising and the run ends elsewhere.
  std::string flipped = text;
  {
    const size_t at = flipped.find("\n1 0 0 1 0\n");
    ASSERT_NE(at, std::string::npos);
    flipped[at + 7] = '0';
  }
  InputScript padded = rec.script;
  for (int i = 0; i < 6000; ++i) padded.Append(InputFrame{});
  struct Case {
    const char* what;
    std::string mode;
    int64_t claimed;
    std::string replay;
    std::vector<std::string> reasons;  // any of these
  };
  const std::vector<Case> cases{
      {"a higher claimed score", "classic", rec.result.score + 1, text, {"score differs"}},
      {"a lower claimed score", "classic", rec.result.score - 1, text, {"score differs"}},
      {"a changed input byte", "classic", rec.result.score, flipped, {"score differs", "input after the end"}},
      {"a recording cut at a frame", "classic", rec.result.score,
       FirstFrames(rec.script, rec.script.FrameCount() / 2).Serialize(), {"unfinished"}},
      {"a recording cut in its text", "classic", rec.result.score, text.substr(0, text.size() / 2), {"replay unreadable"}},
      {"a recording of the other mode", "classic", Hardcore().result.score, Hardcore().script.Serialize(),
       {"mode differs"}},
      {"frames after the run ended", "classic", rec.result.score,
       FirstFrames(padded, rec.script.FrameCount() + 100).Serialize(), {"input after the end"}},
      {"more frames than the budget", "classic", rec.result.score, padded.Serialize(), {"too many frames"}},
      {"not a replay at all", "classic", 0, "hello", {"replay unreadable"}},
  };
  std::map<std::string, int64_t> counted;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [status, body] = Submit(token, Run("edited-run-" + std::to_string(n++) + "-xxxxxxxx", c.mode, c.claimed, c.replay));
    EXPECT_EQ(status, 422) << body;
    EXPECT_EQ(body["accepted"], false);
    const std::string reason = body.value("reason", "");
    EXPECT_NE(std::find(c.reasons.begin(), c.reasons.end(), reason), c.reasons.end()) << reason;
    if (reason == "replay unreadable") {
      EXPECT_FALSE(body.value("detail", "").empty()) << "the parser's own words go along";
    }
    ++counted[reason];
  }
  EXPECT_EQ(store->Refusals(), counted);
  EXPECT_TRUE(store->Top("classic", 10).empty()) << "nothing refused reached the board";
  auto health = client->Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(json::parse(health->body)["refused"]["score differs"], 2);
}

// A run is counted only on its own ticket: its player's, of its mode, unused, in date, with the seed it
// was issued with, and issued at least as long ago as the run lasted. Each refusal has its reason and
// is counted under it; nothing refused reaches the board.
// The table below, against the store the server was started on.
struct TicketRefusalTest : ScoreServerTest {
  void RefusalsAreRefusedAndCounted();
};

TEST_F(TicketRefusalTest, RunsOnTicketsNotTheirOwnAreRefusedAndCounted) {
  Start();
  RefusalsAreRefusedAndCounted();
}

// The same on the Redis store, and on a Redis Cluster, where a ticket lives in its player's slot and is
// found by its id through a key of its own.
TEST_F(TicketRefusalTest, RunsOnTicketsNotTheirOwnAreRefusedOnRedis) {
  if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed";
  RedisProcess redis;
  ASSERT_TRUE(redis.ok()) << redis.error();
  Start({}, {}, std::make_unique<RedisStore>(redis.address(), "t"));
  RefusalsAreRefusedAndCounted();
  Close();
}

TEST_F(TicketRefusalTest, RunsOnTicketsNotTheirOwnAreRefusedOnARedisCluster) {
  if (RedisProcess::FindProgram().empty() || RedisClusterProcess::FindCli().empty())
    GTEST_SKIP() << "redis-server or redis-cli is not installed";
  RedisClusterProcess cluster;
  ASSERT_TRUE(cluster.ok()) << cluster.error();
  auto clustered = std::make_unique<RedisStore>(cluster.address(), "t");
  ASSERT_TRUE(clustered->Clustered());
  Start({}, {}, std::move(clustered));
  RefusalsAreRefusedAndCounted();
  Close();
}

void TicketRefusalTest::RefusalsAreRefusedAndCounted() {
  const std::string ann = SignUp("Ann");
  const std::string bob = SignUp("Bob");
  const Recorded& rec = Classic();
  const std::string text = rec.script.Serialize();
  const uint64_t seed = rec.script.seed;
  const int64_t t = now.load();
  const int64_t lasted = static_cast<int64_t>(rec.script.FrameCount() / 60);
  ASSERT_GT(lasted, 12) << "a run long enough to outlast a ticket issued just before it";
  // Ann's run on her ticket goes in first: its ticket is then used.
  const std::string used = IssueTicket("Ann", "classic", seed);
  auto withTicket = [&](std::string id) { return json{{"ticket_id", std::move(id)}}; };
  auto on = [](json run, const json& ticket) {
    run.update(ticket);
    return run;
  };
  ASSERT_EQ(Submit(ann, on(Run("ticket-run-first-0001", "classic", rec.result.score, text), withTicket(used))).first, 200);
  struct Case {
    const char* what;
    std::string token;
    json ticket;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"no ticket at all", ann, json{{"ticket_id", nullptr}}, "no ticket"},
      {"a ticket id the server never gave", ann, withTicket(TicketSecret::NewId().value_or("")), "ticket unknown"},
      {"not a ticket id", ann, withTicket("../../etc/passwd"), "ticket unknown"},
      {"another player's recording sent with its own ticket", bob, withTicket(IssueTicket("Ann", "classic", seed)),
       "ticket of another player"},
      {"a ticket of the other mode", ann, withTicket(IssueTicket("Ann", "hardcore", seed)), "ticket of another mode"},
      {"a ticket used by another run", ann, withTicket(used), "ticket used"},
      {"an expired ticket", ann, withTicket(IssueTicket("Ann", "classic", seed, t - 15 * 86400, t - 86400)), "ticket expired"},
      {"a seed of the player's choosing", ann, withTicket(IssueTicket("Ann", "classic", seed + 1)), "seed differs"},
      {"a run longer than the time since its ticket", ann,
       withTicket(IssueTicket("Ann", "classic", seed, t - lasted / 2, t + 86400)), "longer than its ticket"},
  };
  std::map<std::string, int64_t> counted;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    json run = Run("ticket-run-" + std::to_string(n++) + "-xxxxxxxxx", "classic", rec.result.score, text);
    run.update(c.ticket);
    auto [status, body] = Submit(c.token, run);
    EXPECT_EQ(status, 422) << body;
    EXPECT_EQ(body["accepted"], false);
    EXPECT_EQ(body.value("reason", ""), c.reason);
    ++counted[c.reason];
  }
  EXPECT_EQ(store->Refusals(), counted);
  EXPECT_EQ(store->Top("classic", 10).size(), 1u) << "only the first run is on the board";
  EXPECT_EQ(store->Best("Bob", "classic"), std::nullopt);
  // A ticket issued as long ago as the run lasted (within the slack) carries it; the resend of the first
  // run on its used ticket is the duplicate it is.
  auto [status, body] = Submit(ann, on(Run("ticket-run-just-in-time", "classic", rec.result.score, text),
                                       withTicket(IssueTicket("Ann", "classic", seed, t - lasted, t + 86400))));
  EXPECT_EQ(status, 200) << body;
  std::tie(status, body) = Submit(ann, on(Run("ticket-run-first-0001", "classic", rec.result.score, text), withTicket(used)));
  EXPECT_EQ(status, 200) << body;
  EXPECT_EQ(body["duplicate"], true);
  auto health = client->Get("/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(json::parse(health->body)["refused"]["ticket used"], 1);
}

// The route hands out tickets bound to the player and the mode, for two weeks, each seed derived from its
// id through the secret; a player holds a bounded number, and a run played on one is counted.
TEST_F(ScoreServerTest, TicketsComeFromTheRouteWithSeedsFromTheSecret) {
  ScoreServer::Settings s;
  s.ticketSecret = std::string(TicketSecret::kBytes, 'k');
  s.ticketsHeld = 4;
  Start(s);
  const std::string ann = SignUp("Ann");
  auto ask = [&](const json& body, const std::string& token) {
    auto r = Post("/v1/tickets", body, token);
    return r ? std::make_pair(r->status, json::parse(r->body, nullptr, false)) : std::make_pair(0, json());
  };
  auto [status, body] = ask({{"mode", "classic"}, {"count", 3}}, ann);
  ASSERT_EQ(status, 201) << body;
  ASSERT_EQ(body["tickets"].size(), 3u);
  std::set<std::string> ids;
  for (const json& t : body["tickets"]) {
    const std::string id = t.value("id", "");
    EXPECT_TRUE(TicketSecret::WellFormed(id)) << id;
    ids.insert(id);
    EXPECT_EQ(t["mode"], "classic");
    EXPECT_EQ(t["seed"], std::to_string(TicketSecret::SeedOf(s.ticketSecret, id)));
    EXPECT_NE(t["seed"], std::to_string(TicketSecret::SeedOf(std::string(TicketSecret::kBytes, 'j'), id)))
        << "another secret gives other seeds";
    EXPECT_EQ(t["issued"], now.load());
    EXPECT_EQ(t["expires"], now.load() + 14 * 24 * 3600);
    const auto kept = store->FindTicket(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->owner, "ann");
    EXPECT_EQ(std::to_string(kept->seed), t["seed"].get<std::string>());
  }
  EXPECT_EQ(ids.size(), 3u) << "every ticket its own id";
  for (const auto& [what, request, token, want] : std::vector<std::tuple<const char*, json, std::string, int>>{
           {"no token", {{"mode", "classic"}}, "", 401},
           {"no mode", {{"count", 1}}, ann, 400},
           {"a mode that is none", {{"mode", "easy"}}, ann, 400},
           {"too many at once", {{"mode", "classic"}, {"count", 9}}, ann, 400},
           {"none", {{"mode", "classic"}, {"count", 0}}, ann, 400}}) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ask(request, token).first, want);
  }
  // Four held at most: two more withdraw the oldest one.
  std::tie(status, body) = ask({{"mode", "classic"}, {"count", 2}}, ann);
  ASSERT_EQ(status, 201) << body;
  int held = 0;
  for (const std::string& id : ids) held += store->FindTicket(id) ? 1 : 0;
  EXPECT_EQ(held, 2) << "the oldest went";
  // A bot run on a ticket of the route's, once as much time has passed as it lasts, counts.
  std::tie(status, body) = ask({{"mode", "classic"}, {"count", 4}}, ann);
  ASSERT_EQ(status, 201) << body;
  now += 3600;
  bool counted = false;
  for (const json& t : body["tickets"]) {
    InputScript script;
    AppData data("", AppData::Use::Scratch);
    const RunResult r = BotRun(std::stoull(t["seed"].get<std::string>()), 0, 1.0f / 60, 20000, &script);
    if (r.ended == "timeout") continue;
    json run = Run("route-ticket-run-0001", "classic", r.score, script.Serialize());
    run["ticket_id"] = t["id"];
    auto [st, answer] = Submit(ann, run);
    EXPECT_EQ(st, 200) << answer;
    EXPECT_EQ(answer["score"], r.score);
    EXPECT_EQ(store->FindTicket(t["id"])->usedBy, "route-ticket-run-0001");
    counted = true;
    break;
  }
  EXPECT_TRUE(counted) << "none of four bot runs ended";
}

// The day's ticket: every player gets the day's seed from the secret, each with a ticket id of their own;
// the next day (or the other mode) is another staircase.
TEST_F(ScoreServerTest, TheDaysSeedIsTheSameForEveryPlayerAndDiffersBetweenDays) {
  ScoreServer::Settings s;
  s.ticketSecret = std::string(TicketSecret::kBytes, 'k');
  s.dayGraceSeconds = 3 * 3600;
  Start(s);
  const std::string ann = SignUp("Ann");
  const std::string bob = SignUp("Bob");
  auto dayTicket = [&](const std::string& token, const std::string& mode) {
    auto r = Post("/v1/tickets", {{"mode", mode}, {"day", true}}, token);
    EXPECT_TRUE(r);
    if (!r) return json();
    EXPECT_EQ(r->status, 201) << r->body;
    const json body = json::parse(r->body, nullptr, false);
    EXPECT_EQ(body["tickets"].size(), 1u) << body;
    return body["tickets"].size() == 1 ? body["tickets"][0] : json();
  };
  const json a = dayTicket(ann, "classic");
  const json b = dayTicket(bob, "classic");
  ASSERT_TRUE(a.is_object() && b.is_object());
  EXPECT_EQ(a["seed"], b["seed"]) << "one staircase for every player";
  EXPECT_EQ(a["seed"], std::to_string(DayStaircase::Seed(s.ticketSecret, "classic", "2026-12-23")));
  EXPECT_NE(a["id"], b["id"]) << "each player a ticket of their own";
  EXPECT_EQ(a["day"], "2026-12-23");
  EXPECT_EQ(a["mode"], "classic");
  const int64_t ends = 1798070400;  // 2026-12-24 00:00 UTC
  EXPECT_EQ(a["ends"], ends);
  EXPECT_EQ(a["grace_seconds"], 3 * 3600);
  EXPECT_EQ(a["expires"], ends + 3 * 3600);
  const auto kept = store->FindTicket(a["id"].get<std::string>());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->owner, "ann");
  EXPECT_EQ(kept->mode, "classic@2026-12-23");
  EXPECT_NE(dayTicket(ann, "hardcore")["seed"], a["seed"]) << "each mode its own";
  EXPECT_NE(dayTicket(ann, "classic")["id"], a["id"]);
  now += 24 * 3600;
  const json next = dayTicket(ann, "classic");
  EXPECT_EQ(next["day"], "2026-12-24");
  EXPECT_NE(next["seed"], a["seed"]) << "another day, another staircase";
  EXPECT_EQ(next["seed"], dayTicket(bob, "classic")["seed"]);
  EXPECT_NE(a["seed"], std::to_string(DayStaircase::Seed(std::string(TicketSecret::kBytes, 'j'), "classic", "2026-12-23")))
      << "nobody without the secret can work it out";
  auto r = Post("/v1/tickets", {{"mode", "classic"}, {"day", "today"}}, ann);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
}

// A day's run, however good, leaves the recording kept for the player's row of the all-time board alone.
TEST_F(ScoreServerTest, ADaysRunLeavesTheAllTimeBoardsRecordingAlone) {
  Start();
  const std::string ann = SignUp("Ann");
  const Recorded& shortRun = Classic();
  const Recorded& longRun = Long();
  ASSERT_GT(longRun.result.score, shortRun.result.score);
  auto [status, body] = Submit(ann, Run("all-time-run-00000001", "classic", shortRun.result.score, shortRun.script.Serialize()));
  ASSERT_EQ(status, 200) << body;
  json dayRun = Run("day-run-000000000009", "classic", longRun.result.score, longRun.script.Serialize());
  dayRun["ticket_id"] = IssueTicket("Ann", "classic@2026-12-23", longRun.script.seed, now.load() - 3600, now.load() + 86400);
  std::tie(status, body) = Submit(ann, dayRun);
  ASSERT_EQ(status, 200) << body;
  auto board = client->Get("/v1/leaderboards/classic");
  ASSERT_TRUE(board && board->status == 200);
  const json entries = json::parse(board->body)["entries"];
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].value("run_id", ""), "all-time-run-00000001");
  auto kept = client->Get("/v1/runs/all-time-run-00000001/recording");
  EXPECT_TRUE(kept && kept->status == 200);
}

// Runs of the day: any number on one ticket, each run id once, on the day's board only; sent within the
// stated grace after the day they count, later they are refused "day over".
TEST_F(ScoreServerTest, ADaysRunsCountOnItsOwnBoardUntilTheGraceEnds) {
  ScoreServer::Settings s;
  s.dayGraceSeconds = 3600;
  Start(s);
  const std::string ann = SignUp("Ann");
  const std::string bob = SignUp("Bob");
  const Recorded& rec = Classic();
  const std::string text = rec.script.Serialize();
  const int64_t ends = 1798070400;  // the end of 2026-12-23, the server's day
  const std::string day = "classic@2026-12-23";
  const std::string ticket = IssueTicket("Ann", day, rec.script.seed, now.load() - 3600, ends + 3600);
  auto run = [&](const std::string& id, const std::string& t) {
    json r = Run(id, "classic", rec.result.score, text);
    r["ticket_id"] = t;
    return r;
  };
  auto [status, body] = Submit(ann, run("day-run-000000000001", ticket));
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body["rank"], 1);
  std::tie(status, body) = Submit(ann, run("day-run-000000000002", ticket));
  EXPECT_EQ(status, 200) << "a day's ticket serves another run: " << body;
  EXPECT_EQ(body["duplicate"], false);
  std::tie(status, body) = Submit(ann, run("day-run-000000000001", ticket));
  EXPECT_EQ(body["duplicate"], true) << body;
  auto entries = [&](const std::string& path) {
    auto r = client->Get(path.c_str());
    EXPECT_TRUE(r);
    return r && r->status == 200 ? json::parse(r->body)["entries"] : json();
  };
  EXPECT_EQ(entries("/v1/boards/classic/day/2026-12-23"),
            json::parse(R"([{"rank":1,"name":"Ann","score":)" + std::to_string(rec.result.score) + R"(,"date":"2026-12-23"}])"));
  EXPECT_EQ(entries("/v1/leaderboards/classic"), json::array()) << "the day's runs stay off the all-time board";
  struct Case {
    const char* what;
    std::string token;
    std::string ticket;
    int64_t at;
    std::string reason;  // empty: accepted
  };
  const std::vector<Case> cases{
      {"Bob with Ann's day ticket", bob, ticket, now.load(), "ticket of another player"},
      {"a day ticket of the other mode", ann, IssueTicket("Ann", "hardcore@2026-12-23", rec.script.seed, now.load() - 3600, ends + 3600),
       now.load(), "ticket of another mode"},
      {"a day ticket of another staircase", ann, IssueTicket("Ann", day, rec.script.seed + 1, now.load() - 3600, ends + 3600),
       now.load(), "seed differs"},
      {"sent within the grace, played offline", ann, ticket, ends + 3600, ""},
      {"sent after the grace", ann, ticket, ends + 3601, "day over"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    now = c.at;
    std::tie(status, body) = Submit(c.token, run("day-run-case-00000" + std::to_string(n++), c.ticket));
    if (c.reason.empty()) {
      EXPECT_EQ(status, 200) << body;
    } else {
      EXPECT_EQ(status, 422) << body;
      EXPECT_EQ(body.value("reason", ""), c.reason);
    }
  }
  // The last seven days' boards can be read; older ones, days to come and days that are none cannot.
  for (const auto& [daysOn, path, want] : std::vector<std::tuple<int, std::string, int>>{
           {6, "/v1/boards/classic/day/2026-12-23", 200},
           {7, "/v1/boards/classic/day/2026-12-23", 404},
           {0, "/v1/boards/classic/day/2026-12-24", 404},
           {0, "/v1/boards/classic/day/2026-02-31", 400},
           {0, "/v1/boards/easy/day/2026-12-23", 404}}) {
    SCOPED_TRACE(path + " after " + std::to_string(daysOn) + " days");
    now = 1798027200 + daysOn * 86400;
    auto r = client->Get(path.c_str());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, want) << r->body;
    if (want == 200) {
      EXPECT_EQ(json::parse(r->body)["entries"].size(), 1u);
    }
  }
  // The first day's ticket of a day lets the boards of days no longer kept go from the store.
  now = 1798027200 + 6 * 86400;
  ASSERT_TRUE(Post("/v1/tickets", {{"mode", "classic"}, {"day", true}}, ann));
  EXPECT_EQ(store->Top(day, 10).size(), 1u) << "six days on, still kept";
  now = 1798027200 + 7 * 86400;
  auto r = Post("/v1/tickets", {{"mode", "hardcore"}, {"day", true}}, ann);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201);
  EXPECT_TRUE(store->Top(day, 10).empty()) << "a week on, forgotten";
}

// A replay over the time budget stops its worker mid-run, and the folder the worker's runs used goes
// with it; the next run gets a fresh worker.
TEST_F(ScoreServerTest, AReplayOverTheTimeBudgetIsRefusedAndTheVerifierRecovers) {
  test::TempDir tmp;
  const char* was = std::getenv("TMPDIR");
  const std::string before = was ? was : "";
  setenv("TMPDIR", tmp.path().c_str(), 1);
  auto restore = [&] { was ? setenv("TMPDIR", before.c_str(), 1) : unsetenv("TMPDIR"); };
  RunVerifier::Settings v;
  v.timeBudgetSeconds = 0.01;  // far below what ~9,000 frames take
  Start({}, v);
  auto leftInTmp = [&] {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::recursive_directory_iterator(tmp.path())) ++n;
    return n;
  };
  EXPECT_GT(leftInTmp(), 0u) << "the worker's folder is made in TMPDIR";
  const std::string token = SignUp("Ann");
  auto [status, body] = Submit(token, Run("slow-run-00000000001", "classic", Long().result.score, Long().script.Serialize()));
  EXPECT_EQ(status, 422);
  EXPECT_EQ(body["reason"], "over the time budget");
  EXPECT_EQ(leftInTmp(), 0u) << "the killed worker's scratch folders are gone";
  // A short run within the budget, replayed by a worker started anew.
  Close();
  RunVerifier::Settings roomy;
  roomy.timeBudgetSeconds = 30;
  Start({}, roomy);
  std::tie(status, body) = Submit(SignUp("Bob"), Run("slow-run-00000000002", "classic", Classic().result.score, Classic().script.Serialize()));
  EXPECT_EQ(status, 200) << body;
  Close();
  EXPECT_EQ(leftInTmp(), 0u) << "nothing left once the verifier is gone";
  restore();
}

// A fault of the verifier decides nothing: the run is answered 503 with a time to come back, never
// refused, and the next worker starts afresh.
TEST_F(ScoreServerTest, AWorkerThatDiesOrStallsLeavesTheRunUndecided) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    double wallLimit;
    std::string error;
  };
  const Case cases[] = {
      {"killed mid-replay", {"-c", "read n; kill -9 $$"}, 30, "verifier failed"},
      {"gone before the run", {"-c", "exit 3"}, 30, "verifier failed"},
      {"answers nonsense", {"-c", "read n; echo hello; sleep 30"}, 30, "verifier failed"},
      {"given no CPU time before the wall-clock limit", {"-c", "exec sleep 30"}, 0.2, "verifier failed"},
  };
  const Recorded& rec = Classic();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Close();
    RunVerifier::Settings v;
    v.workerProgram = "/bin/sh";
    v.workerArgs = c.args;
    v.wallLimitSeconds = c.wallLimit;
    Start({}, v);
    const std::string token = SignUp("Ann" + std::to_string(n++));
    for (int attempt = 0; attempt < 2; ++attempt) {
      auto r = Post("/v1/runs", Run("killed-run-0000000001", "classic", rec.result.score, rec.script.Serialize()), token);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 503) << r->body;
      EXPECT_EQ(json::parse(r->body)["error"], c.error);
      EXPECT_GE(std::atoi(r->get_header_value("Retry-After").c_str()), 1);
    }
    EXPECT_TRUE(store->Refusals().empty());
  }
}

// Runs held up in verification (a worker that never answers) leave reads alone, and past the queue's
// bound a run is answered "busy" at once.
TEST_F(ScoreServerTest, ReadsAreAnsweredWhileRunsWaitForVerificationAndAFullQueueIsBusy) {
  RunVerifier::Settings v;
  v.workerProgram = "/bin/sh";
  v.workerArgs = {"-c", "exec sleep 120"};
  v.timeBudgetSeconds = 120;
  v.maxWaiting = 1;
  Start({}, v);
  const std::string token = SignUp("Ann");
  const Recorded& rec = Classic();
  std::pair<int, json> held[2];
  std::thread senders[2];
  auto waitFor = [&](std::pair<int, int> load) {
    for (int i = 0; i < 2000 && verifier->Load() != load; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return verifier->Load();
  };
  // One run with the worker, then one waiting (sent only once the first is taken, or it would find the
  // queue full).
  for (int i = 0; i < 2; ++i) {
    senders[i] = std::thread([&, i] {
      httplib::Client own("127.0.0.1", port);  // one client serves one request at a time
      own.set_read_timeout(60, 0);
      json run = Run("held-run-00000000" + std::to_string(i), "classic", rec.result.score, rec.script.Serialize());
      run["ticket_id"] = TicketFor(token, run).value_or("");
      auto r = own.Post("/v1/runs", {{"Authorization", "Bearer " + token}}, run.dump(), "application/json");
      if (r) held[i] = {r->status, json::parse(r->body, nullptr, false)};
    });
    EXPECT_EQ(waitFor({1, i}), std::make_pair(1, i));
  }
  auto board = client->Get("/v1/leaderboards/classic");
  EXPECT_TRUE(board && board->status == 200);
  auto health = client->Get("/v1/health");
  EXPECT_TRUE(health && json::parse(health->body)["waiting"] == 1);
  auto [status, body] = Submit(token, Run("held-run-000000002", "classic", rec.result.score, rec.script.Serialize()));
  EXPECT_EQ(status, 503) << body;
  EXPECT_EQ(body["error"], "busy");
  // Shutting the verifier down answers the held runs at once, as not decided.
  verifier.reset();
  for (int i = 0; i < 2; ++i) {
    senders[i].join();
    EXPECT_EQ(held[i].first, 503) << i << ": " << held[i].second;
  }
  EXPECT_TRUE(store->Refusals().empty()) << "a run nobody verified is not refused";
}

TEST_F(ScoreServerTest, ARunIdSentAgainGetsTheFirstAnswerAndIsNotCountedTwice) {
  Start();
  const std::string ann = SignUp("Ann"), bob = SignUp("Bob");
  const Recorded& rec = Classic();
  const json run = Run("same-run-id-0000001", "classic", rec.result.score, rec.script.Serialize());
  auto [s1, first] = Submit(ann, run);
  auto [s2, again] = Submit(ann, run);
  ASSERT_EQ(s1, 200) << first;
  ASSERT_EQ(s2, 200) << again;
  EXPECT_EQ(first["duplicate"], false);
  EXPECT_EQ(again["duplicate"], true);
  for (const char* k : {"score", "best", "rank"}) EXPECT_EQ(again[k], first[k]) << k;
  // Another player's run of the same id is their own.
  auto [s3, other] = Submit(bob, run);
  EXPECT_EQ(other["duplicate"], false);
  EXPECT_EQ(store->Top("classic", 10).size(), 2u);
  // Another run under an id already used is refused, without a replay, and counted.
  for (const json& changed : {Run("same-run-id-0000001", "classic", rec.result.score, Long().script.Serialize()),
                              Run("same-run-id-0000001", "classic", rec.result.score + 1, rec.script.Serialize())}) {
    auto [s4, conflict] = Submit(ann, changed);
    EXPECT_EQ(s4, 409) << conflict;
    EXPECT_EQ(conflict["error"], "run id reused");
  }
  EXPECT_EQ(store->Refusals()["run id reused"], 2);
  EXPECT_EQ(store->Best("Ann", "classic")->score, rec.result.score);
}

// A blocked player's token is refused with 403 for every write; what they set is gone from the boards.
TEST_F(ScoreServerTest, ABlockedPlayerIsRefusedAndOffTheBoard) {
  Start();
  const std::string ann = SignUp("Ann"), bob = SignUp("Bob");
  const Recorded& rec = Classic();
  ASSERT_EQ(Submit(ann, Run("blocked-run-000000001", "classic", rec.result.score, rec.script.Serialize())).first, 200);
  ASSERT_TRUE(store->Block("Ann"));
  auto [status, body] = Submit(ann, Run("blocked-run-000000002", "classic", rec.result.score, rec.script.Serialize()));
  EXPECT_EQ(status, 403) << body;
  EXPECT_EQ(body["error"], "player blocked");
  EXPECT_EQ(Post("/v1/achievements", {{"id", "first_climb"}, {"progress", 1}}, ann)->status, 403);
  EXPECT_EQ(json::parse(client->Get("/v1/leaderboards/classic")->body)["entries"].size(), 0u);
  EXPECT_EQ(Submit(bob, Run("blocked-run-000000003", "classic", rec.result.score, rec.script.Serialize())).first, 200);
}

TEST_F(ScoreServerTest, NamesAreCheckedTrimmedAndUnique) {
  Start();
  struct Case {
    std::string name;
    int status;
  };
  const std::vector<Case> cases{
      {"", 400},          {"   ", 400},         {"seventeen chars!!", 400}, {"ABCDEFGHIJKLMNOPQ", 400},
      {"a<b", 400},       {"quote\"", 400},     {"tab\there", 400},         {"\xc3\x85sa", 400},
      {"a/b", 400},       {"new\nline", 400},   {"Ann", 201},               {"ann", 409},
      {" ANN ", 409},     {"x", 201},           {"Jo_e-1.2 Z", 201},        {"ABCDEFGHIJKLMNOP", 201},
      {"AnnI", 201},      {"Annl", 409},        {"Ann1", 409},              {"A nn", 201},
      {"A  nn", 409},     {"...", 400},         {"-.-", 400},               {"_", 400},
      {"Mom", 201},       {"Morn", 409},        {"B0b", 201},               {"BOB", 409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(json(c.name).dump());
    auto r = Post("/v1/players", {{"name", c.name}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << r->body;
    json body = json::parse(r->body);
    if (c.status == 201) {
      EXPECT_EQ(body["name"], c.name);
      EXPECT_EQ(body["token"].get<std::string>().size(), 64u);
    } else {
      EXPECT_TRUE(body.contains("error"));
    }
  }
  auto trimmed = Post("/v1/players", {{"name", "  Zed "}});
  EXPECT_EQ(json::parse(trimmed->body)["name"], "Zed");
  EXPECT_EQ(Post("/v1/players", {{"name", 5}})->status, 400);
  EXPECT_EQ(client->Post("/v1/players", "{not json", "application/json")->status, 400);
}

TEST_F(ScoreServerTest, RequestsWithoutAValidTokenAreRefused) {
  Start();
  SignUp("Ann");
  // The replay is not a valid one either, so an answer of 401 shows that the token is judged
  // before the run.
  const json run = Run("token-run-00000001", "classic", 1, "x");
  // In order: no header, a scheme without a token, a token of the wrong length, a well-formed
  // token that belongs to nobody, and the same one under another scheme.
  for (const std::string& auth : {std::string(""), std::string("Bearer "), std::string("Bearer abc"),
                                  "Bearer " + std::string(64, 'a'), "Basic " + std::string(64, 'a')}) {
    SCOPED_TRACE(auth);
    httplib::Headers h;
    if (!auth.empty()) h.emplace("Authorization", auth);
    auto r = client->Post("/v1/runs", h, run.dump(), "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(json::parse(r->body)["error"], "bad token");
  }
}

TEST_F(ScoreServerTest, AnAddressOverItsRateIsToldWhenToComeBack) {
  ScoreServer::Settings s;
  s.addressBurst = 3;
  // One token in 100 seconds, so none comes back while the test runs and the burst of 3 is all
  // there is to spend.
  s.addressPerSecond = 0.01;
  Start(s);
  // The fixture's own health check took one.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(client->Get("/v1/leaderboards/classic")->status, 200);
  auto r = client->Get("/v1/leaderboards/classic");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(json::parse(r->body)["error"], "rate limited");
  // Checked as a lower bound only, since the exact wait depends on how long the requests before it
  // took.
  EXPECT_GE(std::stoi(r->get_header_value("Retry-After")), 1);
}

// Behind a trusted proxy every client reaches the server from the proxy's address: each counts against
// the hop the proxy forwards. With no proxy trusted the header changes nothing.
TEST_F(ScoreServerTest, OnlyATrustedProxysForwardedAddressCountsForTheAddressLimit) {
  for (const bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "the loopback proxy trusted" : "no proxy trusted");
    TearDown();
    server.reset();
    ScoreServer::Settings s;
    s.addressBurst = 3;
    s.addressPerSecond = 0.01;
    if (trusted) s.trustedProxies = {"127.0.0.1"};
    Start(s);  // its health check counts against the loopback address
    auto read = [&](const char* forwardedFor) {
      auto r = client->Get("/v1/leaderboards/classic", httplib::Headers{{"X-Forwarded-For", forwardedFor}});
      return r ? r->status : 0;
    };
    EXPECT_EQ(read("203.0.113.7"), 200);
    EXPECT_EQ(read("203.0.113.7"), 200);
    if (trusted) {
      EXPECT_EQ(read("203.0.113.7"), 200) << "a client of its own, with its whole burst";
      EXPECT_EQ(read("203.0.113.7"), 429);
      EXPECT_EQ(read("198.51.100.9"), 200) << "another client behind the same proxy";
      EXPECT_EQ(read("1.1.1.1, 203.0.113.7"), 429) << "a hop written by the client does not make it another";
      EXPECT_EQ(read("2001:db8:7:7::1"), 200);
      EXPECT_EQ(read("2001:db8:7:7::2"), 200);
      EXPECT_EQ(read("2001:db8:7:7:abcd::3"), 200);
      EXPECT_EQ(read("2001:db8:7:7::4"), 429) << "one /64 is one client";
      EXPECT_EQ(read("2001:db8:7:8::1"), 200) << "another /64 is another";
    } else {
      EXPECT_EQ(read("198.51.100.9"), 429) << "one address, whatever the header says";
    }
  }
}

TEST_F(ScoreServerTest, APlayerOverTheirRunRateIsRefusedBeforeAnyReplay) {
  ScoreServer::Settings s;
  // One run uses up the burst, and at 0.01 a second the next token is 100 seconds away.
  s.playerRunsBurst = 1;
  s.playerRunsPerSecond = 0.01;
  Start(s);
  const std::string token = SignUp("Ann");
  const Recorded& rec = Classic();
  EXPECT_EQ(Submit(token, Run("rate-run-000000001", "classic", rec.result.score, rec.script.Serialize())).first, 200);
  // A resend is an answer from the store, not a new run: never limited.
  EXPECT_EQ(Submit(token, Run("rate-run-000000001", "classic", rec.result.score, rec.script.Serialize())).first, 200);
  // The recording is the same but the id is new, so this counts as another run and meets the
  // limit.
  auto [status, body] = Submit(token, Run("rate-run-000000002", "classic", rec.result.score, rec.script.Serialize()));
  EXPECT_EQ(status, 429);
  // Being over the rate is not a verdict on the run, so it adds nothing to the refusals.
  EXPECT_TRUE(store->Refusals().empty());
}

// An idle recording: frames of nobody touching anything. Beyond what its claim can take it is refused
// from its header, which a verifier that cannot replay anything shows (it would answer 503); within it, it
// is replayed, refused, and charged to its sender like any run.
TEST_F(ScoreServerTest, AnIdleRecordingIsRefusedFromItsHeaderBeyondItsClaim) {
  ScoreServer::Settings s;
  s.framesPerStair = 100;
  s.frameSlack = 600;
  RunVerifier::Settings v;
  v.workerProgram = "/bin/sh";
  v.workerArgs = {"-c", "exit 3"};
  Start(s, v);
  const std::string token = SignUp("Ann");
  InputScript idle;
  idle.mode = 0;
  for (int i = 0; i < 216000; ++i) idle.Append(InputFrame{});
  const std::string text = idle.Serialize();
  EXPECT_LT(text.size(), 200u) << "an hour of idling is a few bytes";
  struct Case {
    int64_t claimed;
    int status;
    std::string reason;
  };
  const Case cases[] = {
      {0, 422, "too many frames for the score"},
      {2000, 422, "too many frames for the score"},  // 200,600 frames: still fewer than it holds
      {2200, 503, ""},                               // 220,600: let through to a replay (which fails here)
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claimed);
    auto [status, body] = Submit(token, Run("idle-run-00000000" + std::to_string(n++), "classic", c.claimed, text));
    EXPECT_EQ(status, c.status) << body;
    if (status == 422) {
      EXPECT_EQ(body["reason"], c.reason);
      EXPECT_NE(body.value("detail", "").find("216000 frames"), std::string::npos) << body;
    }
  }
}

// An endless recording (a run that never ends within its frames, claiming enough stairs for them) is
// replayed to its last frame and refused, and what its worker spent is charged to its sender: their next
// run waits (429, with when to come back) while another player's run is verified at once.
TEST_F(ScoreServerTest, AnEndlessRecordingCostsItsSenderNotTheOthers) {
  ScoreServer::Settings s;
  s.playerReplayBurst = 0.05;  // CPU seconds: a short honest run takes about 0.005
  s.playerReplayPerSecond = 0.001;
  Start(s);
  const std::string ann = SignUp("Ann"), bob = SignUp("Bob");
  InputScript endless;
  endless.mode = 0;
  for (int i = 0; i < 150000; ++i) endless.Append(InputFrame{});
  auto [status, body] = Submit(ann, Run("endless-run-0000001", "classic", 300, endless.Serialize()));
  EXPECT_EQ(status, 422) << body;
  EXPECT_EQ(body["reason"], "unfinished");
  const Recorded& rec = Classic();
  auto limited = Post("/v1/runs", Run("endless-run-0000002", "classic", rec.result.score, rec.script.Serialize()), ann);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429) << limited->body;
  EXPECT_EQ(json::parse(limited->body)["error"], "replay budget spent");
  // Its debt (what the replay took beyond the burst) earned back at a thousandth of a second a second.
  EXPECT_GE(std::atoi(limited->get_header_value("Retry-After").c_str()), 10);
  std::tie(status, body) = Submit(bob, Run("endless-run-0000003", "classic", rec.result.score, rec.script.Serialize()));
  EXPECT_EQ(status, 200) << body << ": another player's budget is their own";
  EXPECT_EQ(store->Refusals(), (std::map<std::string, int64_t>{{"unfinished", 1}})) << "a 429 is no refusal";
}

// One account flooding at its limits with costly recordings, and several accounts behind one address:
// the flood runs into its budget (429 "replay budget spent") while a player elsewhere still gets each
// of their runs verified. Counted in answers, not in time.
TEST_F(ScoreServerTest, AFloodRunsIntoItsBudgetWhileOthersAreStillVerified) {
  ScoreServer::Settings s;
  s.trustedProxies = {"127.0.0.1"};
  s.playerReplayBurst = 0.3;
  s.playerReplayPerSecond = 0.001;
  s.addressReplayBurst = 0.3;  // as the player's: the flooder's address is spent when the flooder is
  s.addressReplayPerSecond = 0.001;
  Start(s);
  auto submit = [&](const std::string& token, const std::string& from, json run) {
    run["ticket_id"] = TicketFor(token, run).value_or("");
    auto r = client->Post("/v1/runs", {{"Authorization", "Bearer " + token}, {"X-Forwarded-For", from}}, run.dump(),
                          "application/json");
    return r ? r->status : 0;
  };
  const std::string flooder = SignUp("Mallory"), friend_ = SignUp("Trent"), honest = SignUp("Ann");
  InputScript endless;
  endless.mode = 0;
  for (int i = 0; i < 100000; ++i) endless.Append(InputFrame{});
  const json costly = Run("", "classic", 200, endless.Serialize());
  const Recorded& rec = Classic();
  int n = 0, flooderRefused = 0, flooderLimited = 0, honestAccepted = 0;
  auto id = [&] { return "flood-run-" + std::to_string(n++) + "-xxxxxxxxx"; };
  for (int round = 0; round < 12 && flooderLimited == 0; ++round) {
    json run = costly;
    run["run_id"] = id();
    const int status = submit(flooder, "203.0.113.7", run);
    flooderRefused += status == 422;
    flooderLimited += status == 429;
    json fair = Run(id(), "classic", rec.result.score, rec.script.Serialize());
    honestAccepted += submit(honest, "198.51.100.9", fair) == 200;
  }
  EXPECT_GT(flooderRefused, 0);
  EXPECT_EQ(flooderLimited, 1) << "the flood is stopped at its budget";
  EXPECT_EQ(honestAccepted, flooderRefused + flooderLimited) << "every honest run was verified meanwhile";
  // Another account at the flooder's address, with all of its own budget, finds the address's spent.
  json run = costly;
  run["run_id"] = id();
  EXPECT_EQ(submit(friend_, "203.0.113.7", run), 429) << "the address's budget holds for every account behind it";
  EXPECT_EQ(submit(honest, "198.51.100.9", Run(id(), "classic", rec.result.score, rec.script.Serialize())), 200);
}

// The start of a restarted run, as a server reads it: a session's own passes, and a value the game could
// never have carried is refused before any replay with what is wrong with it.
TEST_F(ScoreServerTest, ARunStartOutOfRangeIsRefusedWithItsReason) {
  ScoreServer::Settings s;
  s.playerRunsBurst = 100;
  Start(s);
  const std::string token = SignUp("Ann");
  std::vector<SessionRun> runs;
  {
    AppData data("", AppData::Use::Scratch);
    runs = BotSession(11, 0, 1.0f / 60, 2, 60 * 60 * 30);
  }
  ASSERT_EQ(runs.size(), 2u);
  const InputScript& honest = runs[1].script;
  ASSERT_TRUE(honest.start);
  const int score = runs[1].result.score;
  auto [status, body] = Submit(token, Run("start-run-honest-01", "classic", score, honest.Serialize()));
  EXPECT_EQ(status, 200) << body << ": a session's restarted run is verified";
  const RunStart& st = *honest.start;
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::function<void(RunStart&)> edit;
    std::string reason, detail;
  };
  auto set = [](const char* name, int64_t v) { return [name, v](RunStart& s) { s.Set(name, v); }; };
  const Case cases[] = {
      {"a clock of NaN", [&](RunStart& s) { s.unscaledTime = nan; }, "replay unreadable", "start time"},
      {"a clock of 1e7 s", [&](RunStart& s) { s.unscaledTime = s.frameTime = s.fixedTime = 1e7; }, "start out of range",
       "unscaled clock"},
      {"a week and more of frames",
       [&](RunStart& s) {
         s.frameCount = 400000000;
         s.unscaledTime = static_cast<double>(s.frameCount) * Clock::kTickSeconds;
       },
       "start out of range", "frame count"},
      {"a clock ahead of its frames", [&](RunStart& s) { s.unscaledTime += 1; }, "start out of range", "unscaled clock"},
      {"a frame clock ahead of real time", [&](RunStart& s) { s.frameTime = s.fixedTime = s.unscaledTime + 5; },
       "start out of range", "frame clock"},
      {"physics a step and more behind", [&](RunStart& s) { s.fixedTime = s.frameTime - 0.5; }, "start out of range",
       "physics clock"},
      {"a time scale of 2", [&](RunStart& s) { s.timeScale = 2; }, "start out of range", "time scale"},
      {"a counter at INT64_MIN", set("gamesCount", INT64_MIN), "start out of range", "gamesCount"},
      {"a speed of NaN", set("vx", 0x7fc00000), "start out of range", "vx"},
      {"a speed of 1e20", set("vy", FloatBits(1e20f)), "start out of range", "vy"},
      {"a float's bits out of range", set("vx", -1), "start out of range", "bits of a float"},
      {"a flag of 2", set("grounded", 2), "start out of range", "grounded"},
      {"a hit after now", set("lastHit", FloatBits(static_cast<float>(st.frameTime + 100))), "start out of range",
       "lastHit"},
      {"a value the game never carries", set("extraLives", 3), "start out of range", "extraLives"},
      {"a continue score below the least", set("continueScore", 20), "start out of range", "continueScore"},
      {"a continue chance its games do not give", set("continueChance", FloatBits(100.0f)), "start out of range",
       "continueChance"},
  };
  std::map<std::string, int64_t> counted;
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputScript edited = honest;
    c.edit(*edited.start);
    std::tie(status, body) = Submit(token, Run("start-run-" + std::to_string(n++) + "-xxxxxxxx", "classic", score, edited.Serialize()));
    EXPECT_EQ(status, 422) << body;
    EXPECT_EQ(body.value("reason", ""), c.reason) << body;
    EXPECT_NE(body.value("detail", "").find(c.detail), std::string::npos) << body;
    ++counted[body.value("reason", "")];
  }
  EXPECT_EQ(store->Refusals(), counted);
}

// The rift's achievement comes from a replay that slipped into it, and from nothing a client says.
TEST_F(ScoreServerTest, TheRiftAchievementIsGrantedOnlyByAReplayThatEnteredIt) {
  Start();
  const Recorded* rift = nullptr;
  for (uint64_t seed = 1; seed < 200 && !rift; ++seed) {
    const Recorded& r = BotRecording(seed, 1);
    if (r.result.ended != "timeout" && r.result.rifts > 0) rift = &r;
  }
  ASSERT_TRUE(rift) << "no hardcore bot run in the first 200 seeds enters the rift";
  const std::string ann = SignUp("Ann");
  auto rifts = [&](const std::string& name) {
    auto list = json::parse(client->Get(("/v1/players/" + name + "/achievements").c_str())->body)["achievements"];
    for (const json& a : list)
      if (a["id"] == "hollowmere.rift") return a["progress"].get<double>();
    return 0.0;
  };
  // Claimed by the client: answered, and nothing changes.
  auto said = Post("/v1/achievements", {{"id", "hollowmere.rift"}, {"progress", 100}}, ann);
  ASSERT_TRUE(said);
  EXPECT_EQ(said->status, 200);
  EXPECT_EQ(json::parse(said->body)["from"], "verified runs");
  EXPECT_EQ(rifts("Ann"), 0);
  // A verified run without a rift grants nothing.
  ASSERT_EQ(Classic().result.rifts, 0);
  ASSERT_EQ(Submit(ann, Run("rift-run-0000000001", "classic", Classic().result.score, Classic().script.Serialize())).first, 200);
  EXPECT_EQ(rifts("Ann"), 0);
  // A verified run that entered the rift does.
  auto [status, body] = Submit(ann, Run("rift-run-0000000002", "hardcore", rift->result.score, rift->script.Serialize()));
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(rifts("Ann"), 100);
}

TEST_F(ScoreServerTest, OnlyConfiguredOriginsMayCallFromAPage) {
  Start();
  struct Case {
    std::string origin;
    bool allowed;
  };
  // The port is part of an origin, so 8081 is a different one. Browsers send "null" for pages that
  // have no origin of their own, such as sandboxed frames.
  for (const Case& c : {Case{"http://127.0.0.1:8080", true}, Case{"http://evil.example", false},
                        Case{"http://127.0.0.1:8081", false}, Case{"null", false}}) {
    SCOPED_TRACE(c.origin);
    auto get = client->Get("/v1/health", httplib::Headers{{"Origin", c.origin}});
    ASSERT_TRUE(get);
    // get_header_value gives an empty string for a header that is absent, which is how the refused
    // origins are checked here.
    EXPECT_EQ(get->get_header_value("Access-Control-Allow-Origin"), c.allowed ? c.origin : "");
    // A browser sends this preflight before a cross-origin POST that carries an Authorization
    // header, and makes the POST only if the answer permits it.
    auto options = client->Options("/v1/runs", httplib::Headers{{"Origin", c.origin},
                                                               {"Access-Control-Request-Method", "POST"}});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->status, c.allowed ? 204 : 403);
    // Counted rather than read, because a header sent empty would look the same as none.
    EXPECT_EQ(options->get_header_value_count("Access-Control-Allow-Origin"), c.allowed ? 1u : 0u);
    if (c.allowed) {
      // Without this name in the list, a browser would hold back the token and no run could be
      // submitted from a page.
      EXPECT_NE(options->get_header_value("Access-Control-Allow-Headers").find("Authorization"), std::string::npos);
    }
  }
}

TEST_F(ScoreServerTest, ABodyOverTheLimitIsRefusedUnread) {
  ScoreServer::Settings s;
  s.maxBodyBytes = 64 * 1024;
  Start(s);
  const std::string token = SignUp("Ann");
  // 100 KiB against a limit of 64 KiB. The token is valid, so the answer cannot be about who is
  // asking.
  auto r = Post("/v1/runs", Run("big-run-0000000001", "classic", 1, std::string(100 * 1024, 'x')), token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 413);
  EXPECT_EQ(json::parse(r->body)["error"], "body too large");
  // About 60 KiB is within the limit, so the 400 comes from the check of the name, not from the
  // size.
  EXPECT_EQ(Post("/v1/players", {{"name", std::string(60 * 1024, 'x')}})->status, 400) << "under it: read and checked";
}

// A chunked body is held to the same limit as a sized one: the server stops reading it at the limit and
// ends the connection, instead of reading all of it into memory.
TEST_F(ScoreServerTest, AChunkedFloodIsCutAtTheBodyLimit) {
  ScoreServer::Settings s;
  s.maxBodyBytes = 64 * 1024;
  Start(s);
  RawConnection raw(port);
  ASSERT_GE(raw.fd, 0);
  // The server answers and closes without reading the rest, so the flood's window shuts and a write
  // waits: past 2 s that counts as the server having stopped reading (the kernel keeps the half-closed
  // connection for a minute, and the flood is the flooder's to wait on, not the server's).
  const timeval wait{2, 0};
  setsockopt(raw.fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  ASSERT_TRUE(raw.Send("POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                       "Transfer-Encoding: chunked\r\n\r\n"));
  const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  constexpr int kChunks = 1024;  // 64 MiB
  int sent = 0;
  while (sent < kChunks && raw.Send(chunk)) ++sent;
  EXPECT_LT(sent, kChunks) << "the server read the whole flood";
  const std::string answer = raw.ReadToEnd();
  if (!answer.empty()) {  // a reset may overtake the answer; when it is read, it says why
    EXPECT_NE(answer.find("413"), std::string::npos) << answer.substr(0, 200);
  }
  auto health = client->Get("/v1/health");
  EXPECT_TRUE(health && health->status == 200);
}

// Headers that trickle in are cut off at their deadline, so a few slow clients cannot hold every HTTP
// thread: a read waits for them at most that long.
TEST_F(ScoreServerTest, TrickledHeadersAreCutAtTheirDeadline) {
  ScoreServer::Settings s;
  s.threads = 4;
  s.headerSeconds = 0.3;
  s.keepAliveSeconds = 1;
  Start(s);
  constexpr int kSlow = 6, kLines = 300;  // a line every 100 ms: 30 s each if never cut
  std::vector<int> linesSent(kSlow, 0);
  std::vector<bool> cut(kSlow, false);
  std::vector<std::thread> slow;
  for (int i = 0; i < kSlow; ++i)
    slow.emplace_back([&, i] {
      RawConnection raw(port);
      if (!raw.Send("GET /v1/health HTTP/1.1\r\n")) return;
      for (int line = 0; line < kLines; ++line) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (raw.Ended() || !raw.Send("X-Slow: " + std::to_string(line) + "\r\n")) {
          cut[i] = true;
          return;
        }
        linesSent[i] = line + 1;
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // let them take the threads
  httplib::Client reader("127.0.0.1", port);
  reader.set_read_timeout(25, 0);
  reader.set_connection_timeout(25, 0);
  auto board = reader.Get("/v1/leaderboards/classic");
  EXPECT_TRUE(board && board->status == 200);
  for (auto& t : slow) t.join();
  for (int i = 0; i < kSlow; ++i) EXPECT_TRUE(cut[i]) << i << " sent all " << linesSent[i] << " lines";
}

// One address holds at most its share of open connections; the next is told to come back, and a
// closed one frees its place.
TEST_F(ScoreServerTest, AnAddressHoldsAtMostItsOpenConnections) {
  ScoreServer::Settings s;
  s.connectionsPerAddress = 2;
  s.keepAliveSeconds = 30;  // the idle ones stay open for the whole test
  s.addressPerSecond = s.addressBurst = 1e9;  // the tries below are not what is limited
  Start(s);
  // Two connections the server has taken up and keeps open (one may find the place of the fixture's
  // own first connection still taken, and is opened again).
  auto held = [&] {
    for (int i = 0; i < 500; ++i) {
      auto c = std::make_unique<RawConnection>(port);
      if (c->Send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n") && c->ReadOne().rfind("HTTP/1.1 200", 0) == 0) return c;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no connection was taken up";
    return std::make_unique<RawConnection>(port);
  };
  auto a = held();
  auto b = held();
  // A third is refused.
  std::string refused;
  for (int i = 0; i < 500 && refused.find("too many connections") == std::string::npos; ++i) {
    RawConnection c(port);
    refused = c.Send("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") ? c.ReadToEnd() : "";
    if (refused.find("too many connections") == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(refused.find("429"), std::string::npos) << refused;
  EXPECT_NE(refused.find("too many connections"), std::string::npos) << refused;
  EXPECT_NE(refused.find("Retry-After"), std::string::npos) << refused;
  a.reset();
  bool served = false;
  for (int i = 0; i < 500 && !served; ++i) {
    RawConnection d(port);
    served = d.Send("GET /v1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n") &&
             d.ReadToEnd().rfind("HTTP/1.1 200", 0) == 0;
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(served) << "a closed connection frees its place";
}

// A plain form on any page can POST across sites without asking; only JSON, which needs the CORS
// preflight, is taken by a write.
TEST_F(ScoreServerTest, WritesTakeOnlyJson) {
  Start();
  const std::string body = json{{"name", "Ann"}}.dump();
  for (const char* type : {"text/plain", "application/x-www-form-urlencoded", "multipart/form-data; boundary=x", ""}) {
    SCOPED_TRACE(type);
    auto r = client->Post("/v1/players", body, type);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 415) << r->body;
  }
  auto r = client->Post("/v1/players", body, "Application/JSON; charset=utf-8");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 201) << r->body;
}

// A board's answer is kept for a while, but an accepted run shows on the next read.
TEST_F(ScoreServerTest, AKeptBoardIsRenewedByAnAcceptedRun) {
  ScoreServer::Settings s;
  s.boardCacheSeconds = 600;
  Start(s);
  const std::string ann = SignUp("Ann");
  auto entries = [&] { return json::parse(client->Get("/v1/leaderboards/classic?limit=5")->body)["entries"].size(); };
  EXPECT_EQ(entries(), 0u);
  EXPECT_EQ(entries(), 0u);
  ASSERT_EQ(Submit(ann, Run("cache-run-000000001", "classic", Classic().result.score, Classic().script.Serialize())).first, 200);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(ScoreServerTest, BestsRanksAndAchievementsReadBack) {
  Start();
  const std::string ann = SignUp("Ann");
  const Recorded& rec = Classic();
  ASSERT_EQ(Submit(ann, Run("read-run-000000001", "classic", rec.result.score, rec.script.Serialize())).first, 200);
  auto best = client->Get("/v1/players/ann/best?mode=classic");
  ASSERT_TRUE(best);
  EXPECT_EQ(json::parse(best->body), json({{"name", "Ann"}, {"mode", "classic"}, {"score", rec.result.score},
                                           {"rank", 1}, {"date", "2026-12-23"}}));
  EXPECT_EQ(client->Get("/v1/players/Ann/best?mode=hardcore")->status, 404);
  EXPECT_EQ(client->Get("/v1/players/Nobody/best")->status, 404);
  EXPECT_EQ(client->Get("/v1/leaderboards/classic?limit=0")->status, 400);
  EXPECT_EQ(client->Get("/v1/leaderboards/classic?limit=101")->status, 400);
  EXPECT_EQ(client->Get("/v1/leaderboards/classic?limit=100")->status, 200);
  EXPECT_EQ(client->Get("/v1/leaderboards/sideways")->status, 404);

  EXPECT_EQ(Post("/v1/achievements", {{"id", "hollowmere.rift"}, {"progress", 40}}, ann)->status, 200);
  EXPECT_EQ(Post("/v1/achievements", {{"id", "hollowmere.rift"}, {"progress", 10}}, ann)->status, 200);
  EXPECT_EQ(Post("/v1/achievements", {{"id", "hollowmere.rift"}, {"progress", 101}}, ann)->status, 400);
  EXPECT_EQ(Post("/v1/achievements", {{"id", "bad id!"}, {"progress", 1}}, ann)->status, 400);
  EXPECT_EQ(Post("/v1/achievements", {{"id", "made.up"}, {"progress", 1}}, ann)->status, 404);
  EXPECT_EQ(Post("/v1/achievements", {{"id", "hollowmere.rift"}, {"progress", 1}})->status, 401);
  // Said by the client, changing nothing: the hundred-point ones come from the verified run above, and
  // the rift's from a replay that entered it (this one did not).
  EXPECT_EQ(Post("/v1/achievements", {{"id", "hollowmere.classic100"}, {"progress", 100}}, ann)->status, 200);
  EXPECT_EQ(Post("/v1/achievements", {{"id", "hollowmere.hardcore100"}, {"progress", 100}}, ann)->status, 200);
  ASSERT_EQ(rec.result.rifts, 0);
  auto list = client->Get("/v1/players/Ann/achievements");
  ASSERT_TRUE(list);
  const double share = std::min(100.0, static_cast<double>(rec.result.score));
  EXPECT_EQ(json::parse(list->body),
            json({{"achievements", {{{"id", "hollowmere.classic100"}, {"progress", share}, {"date", "2026-12-23"}}}}}));
  // A run of over a hundred points completes it.
  ASSERT_EQ(Submit(ann, Run("read-run-000000002", "classic", Long().result.score, Long().script.Serialize())).first, 200);
  list = client->Get("/v1/players/Ann/achievements");
  EXPECT_EQ(json::parse(list->body)["achievements"][0]["progress"], 100.0);
  auto health = client->Get("/v1/health");
  EXPECT_EQ(json::parse(health->body)["store"], "sqlite");
}

// The same API over Redis, and a Redis that goes away is a 503 the client can retry, not a crash.
TEST_F(ScoreServerTest, OverRedisRunsCountAndALostStoreIsUnavailable) {
  if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed (scripts/install-deps.sh test)";
  // Held by pointer so that the process can be ended in the middle of the test while the server
  // stays up.
  auto redis = std::make_unique<RedisProcess>();
  ASSERT_TRUE(redis->ok()) << redis->error();
  auto redisStore = std::make_unique<RedisStore>(redis->address(), "http");
  // Checked before the move below, after which redisStore is null.
  ASSERT_TRUE(redisStore->ok()) << redisStore->error();
  Start({}, {}, std::move(redisStore));
  const std::string token = SignUp("Ann");
  const Recorded& rec = Classic();
  auto [status, body] = Submit(token, Run("redis-run-00000001", "classic", rec.result.score, rec.script.Serialize()));
  EXPECT_EQ(status, 200) << body;
  auto best = client->Get("/v1/players/Ann/best?mode=classic");
  EXPECT_EQ(json::parse(best->body)["score"], rec.result.score);
  EXPECT_EQ(json::parse(client->Get("/v1/health")->body)["store"], "redis");
  // Takes Redis away from under the running server. The next read must still get an HTTP answer,
  // since a dropped connection would leave lost empty.
  redis.reset();
  auto lost = client->Get("/v1/leaderboards/classic");
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->status, 503);
  EXPECT_EQ(json::parse(lost->body)["error"], "store unavailable");
  EXPECT_EQ(lost->get_header_value("Retry-After"), "30");
}

// Health answers 503 with the reason while the store cannot take a run: a disk nearly full, a file
// another process holds locked, a Redis out of memory.
TEST_F(ScoreServerTest, HealthReportsAStoreThatCannotBeWritten) {
  Start();
  auto health = [&] {
    auto r = client->Get("/v1/health");
    return r ? std::make_pair(r->status, json::parse(r->body, nullptr, false)) : std::make_pair(0, json());
  };
  EXPECT_EQ(health().first, 200);
  auto* sqlite = dynamic_cast<SqliteStore*>(store.get());
  ASSERT_TRUE(sqlite);
  sqlite->minFreeBytes = ~0ull;  // more than any disk holds
  auto [status, body] = health();
  EXPECT_EQ(status, 503);
  EXPECT_EQ(body["ok"], false);
  EXPECT_NE(body.value("problem", "").find("nearly full"), std::string::npos) << body;
  sqlite->minFreeBytes = 0;
  {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("scores.sqlite").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::tie(status, body) = health();
    EXPECT_EQ(status, 503);
    EXPECT_NE(body.value("problem", "").find("cannot be written"), std::string::npos) << body;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  EXPECT_EQ(health().first, 200);

  if (RedisProcess::FindProgram().empty()) GTEST_SKIP() << "redis-server is not installed";
  Close();
  RedisProcess redis;
  ASSERT_TRUE(redis.ok()) << redis.error();
  auto redisStore = std::make_unique<RedisStore>(redis.address(), "h");
  ASSERT_TRUE(redisStore->ok()) << redisStore->error();
  Start({}, {}, std::move(redisStore));
  EXPECT_EQ(health().first, 200);
  redisContext* c = redisConnect("127.0.0.1", std::atoi(redis.address().substr(10).c_str()));
  ASSERT_TRUE(c && !c->err);
  freeReplyObject(redisCommand(c, "CONFIG SET maxmemory 1"));
  std::tie(status, body) = health();
  EXPECT_EQ(status, 503);
  EXPECT_NE(body.value("problem", "").find("OOM"), std::string::npos) << body;
  freeReplyObject(redisCommand(c, "CONFIG SET maxmemory 0"));
  redisFree(c);
  EXPECT_EQ(health().first, 200);
  Close();
}

// A second server started on a port in use is told so: it must not share the port and quietly take
// part of the first one's connections to a store of its own.
TEST_F(ScoreServerTest, ASecondServerOnAPortInUseIsRefused) {
  Start();
  ScoreServer second(*store, *verifier, ScoreServer::Settings{});
  EXPECT_EQ(second.Bind("127.0.0.1", port), -1);
  auto health = client->Get("/v1/health");
  EXPECT_TRUE(health && health->status == 200);
}

TEST(ScoreServerLoopbackTest, OnlyThisMachinesAddressesCountAsLoopback) {
  for (const char* host : {"127.0.0.1", "127.4.5.6", "::1", "localhost"}) EXPECT_TRUE(ScoreServer::Loopback(host)) << host;
  for (const char* host : {"0.0.0.0", "::", "10.0.0.1", "192.168.1.2", "128.0.0.1", "example.com", ""})
    EXPECT_FALSE(ScoreServer::Loopback(host)) << host;
}

// The board's top runs are kept to watch, within the bounds of count and bytes: served by run id with
// headers that let any cache keep them, named by the board's rows, replaying to their scores; a run
// pushed off the kept top is forgotten, and an unknown id is not found.
TEST(ScoreServerRecordingsTest, TheTopRunsRecordingsAreServedWithinTheirBounds) {
  // Three classic runs of three scores, the lowest first.
  std::vector<const Recorded*> runs;
  std::set<int64_t> scores;
  for (uint64_t seed = 1; seed < 200 && runs.size() < 3; ++seed) {
    const Recorded& r = BotRecording(seed, 0);
    if (r.result.ended != "timeout" && r.result.score > 0 && scores.insert(r.result.score).second) runs.push_back(&r);
  }
  ASSERT_EQ(runs.size(), 3u);
  std::sort(runs.begin(), runs.end(), [](auto* a, auto* b) { return a->result.score < b->result.score; });
  const std::vector<std::string> names{"Ann", "Bob", "Cid"};
  const std::vector<std::string> ids{"kept-run-ann-000001", "kept-run-bob-000001", "kept-run-cid-000001"};
  const int64_t midBytes = static_cast<int64_t>(runs[1]->script.Serialize().size());
  const int64_t topBytes = static_cast<int64_t>(runs[2]->script.Serialize().size());
  struct Case {
    const char* what;
    int count;
    int64_t bytes;
    std::set<int> kept;  // of runs, by index
  };
  const Case cases[] = {
      {"the best two", 2, 1 << 20, {1, 2}},
      {"the best one", 1, 1 << 20, {2}},
      {"as many as fit, best first", 3, topBytes + midBytes - 1, {2}},
      {"none when the best does not fit", 3, topBytes - 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Server : ScoreServerTest {
      void TestBody() override {}
    } t;
    ScoreServer::Settings settings;
    settings.keptRecordings = c.count;
    settings.keptRecordingBytes = c.bytes;
    t.Start(settings);
    for (size_t i = 0; i < runs.size(); ++i) {
      const std::string token = t.SignUp(names[i]);
      const std::string text = runs[i]->script.Serialize();
      ASSERT_EQ(t.Submit(token, t.Run(ids[i], "classic", runs[i]->result.score, text)).first, 200);
    }
    const json board = json::parse(t.client->Get("/v1/leaderboards/classic")->body)["entries"];
    ASSERT_EQ(board.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      const json& row = board[static_cast<size_t>(2 - i)];
      EXPECT_EQ(row["name"], names[static_cast<size_t>(i)]);
      auto got = t.client->Get(("/v1/runs/" + ids[static_cast<size_t>(i)] + "/recording").c_str());
      ASSERT_TRUE(got);
      if (!c.kept.count(i)) {
        EXPECT_EQ(got->status, 404) << names[static_cast<size_t>(i)] << "'s run is not kept";
        EXPECT_FALSE(row.contains("run_id")) << row;
        continue;
      }
      EXPECT_EQ(row.value("run_id", ""), ids[static_cast<size_t>(i)]);
      ASSERT_EQ(got->status, 200) << got->body;
      EXPECT_NE(got->get_header_value("Cache-Control").find("immutable"), std::string::npos);
      const std::string tag = got->get_header_value("ETag");
      EXPECT_FALSE(tag.empty());
      const json answer = json::parse(got->body);
      EXPECT_EQ(answer["score"], runs[static_cast<size_t>(i)]->result.score);
      EXPECT_EQ(answer["name"], names[static_cast<size_t>(i)]);
      // What is served replays to its score.
      std::optional<VerifyOutcome> replayed = t.verifier->Verify(answer["replay"].get<std::string>());
      ASSERT_TRUE(replayed);
      EXPECT_EQ(replayed->kind, VerifyOutcome::Kind::Replayed);
      EXPECT_EQ(replayed->score, runs[static_cast<size_t>(i)]->result.score);
      auto again = t.client->Get(("/v1/runs/" + ids[static_cast<size_t>(i)] + "/recording").c_str(), {{"If-None-Match", tag}});
      ASSERT_TRUE(again);
      EXPECT_EQ(again->status, 304);
    }
    for (const char* unknown : {"/v1/runs/no-such-run-000001/recording", "/v1/runs/bad%20id/recording"}) {
      auto got = t.client->Get(unknown);
      ASSERT_TRUE(got);
      EXPECT_EQ(got->status, 404) << unknown;
    }
    t.TearDown();
  }
}

}  // namespace
}  // namespace hm
