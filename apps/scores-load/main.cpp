// hollowmere-scores-load: the score server's figures, on loopback only, bounded in count and time.
//   1. Verified submissions per second: honest bot runs of about 300 stairs, each sent under a new run id
//      over HTTP to a server with --workers replaying processes (run under `taskset -c 0` with one worker
//      for a per-core figure: the workers inherit the affinity).
//   2. A top-100 read with --players players stored: p50 and p99 over HTTP and straight from the store.
//   3. The same read from 1, 16 and 64 clients at once, on kept-alive connections and on a new connection
//      per read, then at 16 while 20 slow clients trickle header lines (one address stands in for all).
//   4. For SQLite, what syncing each commit costs: a run's commit with and without it.
//   5. With --verifiers 1,2,4,8: the scaled layout, one front and that many verifier processes (one
//      worker each) over the Redis work queue (on a cluster of its own with --cluster): verified runs
//      per second for each count, and a top-100 read's p99 from the store while they are saturated.
//   6. With --flood (instead of 1 to 4): honest players' verdict times while one account floods the server
//      at its limits with idle and endless recordings, with the replay budgets on (the defaults) and off.
// For SQLite and for Redis (a throwaway redis-server of its own). Prints one JSON line per figure.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <httplib.h>
#include <sqlite3.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <atomic>
#include <mutex>
#include <thread>

#include "HeadlessRun.h"
#include "PlayerToken.h"
#include "RedisClusterProcess.h"
#include "RedisProcess.h"
#include "StreamQueue.h"
#include "RedisStore.h"
#include "RunVerifier.h"
#include "ScoreServer.h"
#include "SqliteStore.h"
#include "TicketSecret.h"
#include "apps/AppSetup.h"
#include "platform/RunSettings.h"

extern char** environ;

namespace {

using namespace hm;
using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Options {
  int runs = 60;             ///< submissions timed (at most)
  double seconds = 60;       ///< and at most this long, per store
  int players = 100000;
  int reads = 2000;
  int workers = 1;
  int clients = 2;           ///< HTTP clients sending runs at once
  std::vector<std::string> stores{"sqlite", "redis"};
  std::vector<int> verifiers;  ///< --verifiers: counts of verifier processes for the scaled layout
  bool cluster = false;        ///< --cluster: the scaled layout on a Redis Cluster
  bool flood = false;
  double floodSeconds = 30;  ///< each flood figure's length
  int honestPlayers = 8;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Two honest runs of about 300 stairs, recorded once: the first bot runs from seed 1 on that end between
// 250 and 400 stairs (which seeds those are changes with the game, so they are found, not named).
std::vector<std::pair<InputScript, int>> Recordings() {
  std::vector<std::pair<InputScript, int>> out;
  for (uint64_t seed = 1; out.size() < 2 && seed < 200; ++seed) {
    AppData data("", AppData::Use::Scratch);
    InputScript s;
    RunResult r = BotRun(seed, 0, 1.0f / 60, 36000, &s);
    if (r.score < 250 || r.score > 400) continue;
    std::fprintf(stderr, "recorded seed %llu: %d stairs, %llu frames\n", static_cast<unsigned long long>(seed),
                 r.score, static_cast<unsigned long long>(s.FrameCount()));
    out.emplace_back(std::move(s), r.score);
  }
  return out;
}

// Players p0, p1, ... with pseudo-random classic bests, through the store's own calls.
void FillThroughStore(ScoreStore& store, int players) {
  uint64_t rng = 12345;
  for (int i = 0; i < players; ++i) {
    rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::string name = "p" + std::to_string(i);
    store.CreatePlayer(name, PlayerToken::Hash(name), "2026-12-01");
    store.SubmitRun(name, "classic", "fill-run-00000000", static_cast<int64_t>((rng >> 33) % 5000), "2026-12-01", "d");
  }
}

// The same players written into the SQLite file in one transaction: the store's own submit computes each
// run's rank, which in SQLite counts the rows above it, and 10^5 of those would take minutes.
void FillSqlite(const std::string& path, int players) {
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *player = nullptr, *best = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO players (key, name, token, created) VALUES (?1, ?1, ?2, '2026-12-01')", -1, &player, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO bests (mode, key, name, score, date, seq) VALUES ('classic', ?1, ?1, ?2, '2026-12-01', ?3)", -1,
                     &best, nullptr);
  uint64_t rng = 12345;
  for (int i = 0; i < players; ++i) {
    rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::string name = "p" + std::to_string(i);
    const TokenHash h = PlayerToken::Hash(name);
    sqlite3_bind_text(player, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_blob(player, 2, h.data(), static_cast<int>(h.size()), SQLITE_TRANSIENT);
    sqlite3_step(player);
    sqlite3_reset(player);
    sqlite3_bind_text(best, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(best, 2, static_cast<int64_t>((rng >> 33) % 5000));
    sqlite3_bind_int64(best, 3, i + 1);
    sqlite3_step(best);
    sqlite3_reset(best);
  }
  sqlite3_finalize(player);
  sqlite3_finalize(best);
  sqlite3_exec(db,
               "DELETE FROM score_counts; INSERT INTO score_counts (mode, score, players) "
               "SELECT mode, score, COUNT(*) FROM bests GROUP BY mode, score; "
               "UPDATE counters SET value = (SELECT MAX(seq) FROM bests) WHERE name = 'seq'; COMMIT",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Top-100 reads from `clients` threads at once, `reads` in all: kept-alive connections or a new one per
// read. Milliseconds per read.
std::vector<double> ConcurrentReads(int port, int clients, bool keepAlive, int reads) {
  std::vector<std::vector<double>> each(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c)
    threads.emplace_back([&, c] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_keep_alive(keepAlive);
      cli.set_read_timeout(30, 0);
      for (int i = c; i < reads; i += clients) {
        const auto t0 = Clock::now();
        auto r = cli.Get("/v1/leaderboards/classic?limit=100");
        each[static_cast<size_t>(c)].push_back(Ms(Clock::now() - t0));
        if (!r || r->status != 200) std::fprintf(stderr, "hollowmere-scores-load: a concurrent read failed\n");
      }
    });
  for (auto& t : threads) t.join();
  std::vector<double> all;
  for (auto& v : each) all.insert(all.end(), v.begin(), v.end());
  return all;
}

// Clients that send a request line and then one header line a second, never finishing; each starts
// again when the server cuts it off. They run until `stop`.
std::vector<std::thread> SlowClients(int port, int count, const std::atomic<bool>& stop) {
  std::vector<std::thread> out;
  for (int i = 0; i < count; ++i)
    out.emplace_back([port, &stop] {
      while (!stop) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            send(fd, "GET /v1/health HTTP/1.1\r\n", 25, MSG_NOSIGNAL) == 25) {
          for (int line = 0; !stop; ++line) {
            for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const std::string h = "X-Slow-" + std::to_string(line) + ": 1\r\n";
            if (send(fd, h.data(), h.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(h.size())) break;
          }
        }
        close(fd);
      }
    });
  return out;
}

void PrintReads(const std::string& kind, const char* connections, int clients, int slow, const std::vector<double>& ms) {
  std::printf("%s\n", json({{"store", kind},
                            {"figure", "top-100 read under concurrency, ms"},
                            {"connections", connections},
                            {"clients", clients},
                            {"slow_clients", slow},
                            {"reads", ms.size()},
                            {"p50", Percentile(ms, 0.5)},
                            {"p99", Percentile(ms, 0.99)},
                            {"max", Percentile(ms, 1.0)}})
                          .dump()
                          .c_str());
  std::fflush(stdout);
}

int Measure(const std::string& kind, ScoreStore& store, const Options& o, const std::string& workerProgram,
             const std::vector<std::pair<InputScript, int>>& recordings, const std::function<int64_t()>& bytesHeld,
             const std::function<void()>& fill) {
  // Runs sent; the workers are gone (and their CPU time counted as the caller's children's) on return.
  int submitted = 0;
  RunVerifier::Settings vs;
  vs.workerProgram = workerProgram;
  vs.workers = o.workers;
  vs.maxWaiting = 1000;
  RunVerifier verifier(vs);
  ScoreServer::Settings ss;
  ss.addressPerSecond = ss.addressBurst = 1e9;
  ss.playerRunsPerSecond = ss.playerRunsBurst = 1e9;
  ss.threads = std::max(ss.threads, o.clients + 8);
  ss.connectionsPerAddress = 100000;  // every client here comes from loopback
  ScoreServer server(store, verifier, ss);
  const int port = server.Bind("127.0.0.1", 0);
  std::thread serving([&] { server.Serve(); });
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(60, 0);
  while (!client.Get("/v1/health")) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  // 1. Verified submissions.
  const std::string token = json::parse(client.Post("/v1/players", R"({"name":"Load"})", "application/json")->body)
                                .value("token", "");
  std::vector<std::string> bodies;
  int64_t frames = 0;
  for (const auto& [script, score] : recordings) {
    bodies.push_back(json({{"mode", "classic"}, {"claimed_score", score}, {"replay", script.Serialize()}}).dump());
    frames += static_cast<int64_t>(script.FrameCount());
  }
  // Every run goes on a ticket of its own, checked as any is. They are put straight into the store with
  // the recordings' seeds, issued an hour ago: the route hands out seeds nobody chooses, and recording a
  // fresh run for each would time the bot, not the server.
  std::vector<std::string> warmTickets, runTickets;
  {
    const int64_t now = ScoreServer::UnixNow();
    std::vector<Ticket> tickets;
    for (int i = 0; i < o.workers + o.runs; ++i) {
      const uint64_t seed = recordings[static_cast<size_t>(i < o.workers ? 0 : (i - o.workers)) % recordings.size()].first.seed;
      tickets.push_back(Ticket{TicketSecret::NewId().value_or(""), "", "classic", seed, now - 3600, now + 86400, ""});
      (i < o.workers ? warmTickets : runTickets).push_back(tickets.back().id);
    }
    store.IssueTickets("Load", tickets, o.workers + o.runs, now);
  }
  // Untimed warm-up, one run per worker at once: each has made its sound bank and replayed before the clock
  // starts, as a server's long-lived workers have.
  {
    std::vector<std::thread> warm;
    for (int w = 0; w < o.workers; ++w)
      warm.emplace_back([&, w] {
        httplib::Client cli("127.0.0.1", port);
        cli.set_read_timeout(60, 0);
        json body = json::parse(bodies[0]);
        body["run_id"] = "load-warm-" + kind + "-" + std::to_string(w) + "-0000000";
        body["ticket_id"] = warmTickets[static_cast<size_t>(w)];
        cli.Post("/v1/runs", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
      });
    for (auto& t : warm) t.join();
  }
  std::atomic<int> next{0}, accepted{0}, refused{0};
  const auto start = Clock::now(), until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> senders;
  for (int c = 0; c < o.clients; ++c)
    senders.emplace_back([&] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_read_timeout(60, 0);
      for (int i; (i = next++) < o.runs && Clock::now() < until;) {
        json body = json::parse(bodies[static_cast<size_t>(i) % bodies.size()]);
        body["run_id"] = "load-run-" + kind + "-" + std::to_string(i) + "-0000000";
        body["ticket_id"] = runTickets[static_cast<size_t>(i)];
        auto r = cli.Post("/v1/runs", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
        (r && r->status == 200 ? accepted : refused)++;
      }
    });
  for (auto& t : senders) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const int done = accepted + refused;
  std::printf("%s\n", json({{"store", kind},
                            {"figure", "verified 300-stair runs per second"},
                            {"workers", o.workers},
                            {"runs", done},
                            {"refused", refused.load()},
                            {"seconds", seconds},
                            {"per_second", done / seconds},
                            {"per_second_per_worker", done / seconds / o.workers},
                            {"mean_frames_per_run", static_cast<double>(frames) / static_cast<double>(bodies.size())}})
                          .dump()
                          .c_str());
  std::fflush(stdout);
  submitted = done;

  // 2. Top-100 reads with many players stored (written straight to the store: the figure is the read).
  const auto fillStart = Clock::now();
  fill();
  const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();
  uint64_t rng = 99;
  std::vector<double> http, direct;
  for (int i = 0; i < o.reads; ++i) {
    auto t0 = Clock::now();
    auto r = client.Get("/v1/leaderboards/classic?limit=100");
    http.push_back(Ms(Clock::now() - t0));
    if (!r || r->status != 200) {
      std::fprintf(stderr, "hollowmere-scores-load: a read failed\n");
      break;
    }
    t0 = Clock::now();
    auto top = store.Top("classic", 100);
    direct.push_back(Ms(Clock::now() - t0));
    if (top.size() != 100) std::fprintf(stderr, "hollowmere-scores-load: a read gave %zu lines\n", top.size());
  }
  // A player's best and rank, for players anywhere on the board.
  std::vector<double> bests;
  for (int i = 0; i < std::min(o.reads, 500); ++i) {
    rng = rng * 6364136223846793005ULL + 1442695040888963407ULL;
    const std::string path = "/v1/players/p" + std::to_string((rng >> 33) % static_cast<uint64_t>(o.players)) + "/best";
    auto t0 = Clock::now();
    auto r = client.Get(path.c_str());
    bests.push_back(Ms(Clock::now() - t0));
    if (!r || r->status != 200) {
      std::fprintf(stderr, "hollowmere-scores-load: a best read failed\n");
      break;
    }
  }
  std::printf("%s\n", json({{"store", kind},
                            {"figure", "a player's best and rank, ms"},
                            {"players", o.players},
                            {"reads", bests.size()},
                            {"http_p50", Percentile(bests, 0.5)},
                            {"http_p99", Percentile(bests, 0.99)}})
                          .dump()
                          .c_str());
  std::printf("%s\n", json({{"store", kind},
                            {"figure", "top-100 read, ms"},
                            {"players", o.players},
                            {"fill_seconds", fillSeconds},
                            {"bytes_held", bytesHeld()},
                            {"reads", http.size()},
                            {"http_p50", Percentile(http, 0.5)},
                            {"http_p99", Percentile(http, 0.99)},
                            {"store_p50", Percentile(direct, 0.5)},
                            {"store_p99", Percentile(direct, 0.99)}})
                          .dump()
                          .c_str());
  std::fflush(stdout);

  // 3. Reads at once, then beside slow clients.
  for (const bool keepAlive : {true, false})
    for (const int clients : {1, 16, 64})
      PrintReads(kind, keepAlive ? "kept alive" : "new per read", clients, 0,
                 ConcurrentReads(port, clients, keepAlive, std::max(o.reads, clients * 20)));
  {
    std::atomic<bool> stop{false};
    std::vector<std::thread> slow = SlowClients(port, 20, stop);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // all of them connected and trickling
    for (const bool keepAlive : {true, false})
      PrintReads(kind, keepAlive ? "kept alive" : "new per read", 16, 20,
                 ConcurrentReads(port, 16, keepAlive, std::max(o.reads, 320)));
    stop = true;
    for (auto& t : slow) t.join();
  }
  server.Stop();
  serving.join();
  return submitted;
}

// Honest players (each behind an address of its own, one 300-stair run every two and a half seconds) beside
// one account that sends costly recordings from four connections as fast as it is answered, ignoring
// Retry-After: half idle ones claiming nothing, half endless ones claiming what lets them run to the frame
// budget. `budgets` off stands for the server before replay time was budgeted: no budget, no bound by the
// claim. Prints the honest verdicts' times.
void Flood(ScoreStore& store, const Options& o, const std::string& workerProgram,
           const std::vector<std::pair<InputScript, int>>& recordings, bool flooding, bool budgets) {
  RunVerifier::Settings vs;
  vs.workerProgram = workerProgram;
  vs.workers = o.workers;
  RunVerifier verifier(vs);
  ScoreServer::Settings ss;
  ss.trustedProxies = {"127.0.0.1"};  // each client says its own address
  ss.connectionsPerAddress = 100000;
  if (!budgets) {
    ss.framesPerStair = RunSettings::kMaxFrames;
    ss.playerReplayBurst = ss.addressReplayBurst = 1e9;
  }
  ScoreServer server(store, verifier, ss);
  const int port = server.Bind("127.0.0.1", 0);
  std::thread serving([&] { server.Serve(); });
  httplib::Client client("127.0.0.1", port);
  while (!client.Get("/v1/health")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  static int round = 0;
  ++round;
  auto signUp = [&](const std::string& name) {
    auto r = client.Post("/v1/players", json({{"name", name}}).dump(), "application/json");
    return r ? json::parse(r->body).value("token", "") : std::string();
  };
  const std::string flooder = signUp("Flood" + std::to_string(round));
  std::vector<std::string> honest;
  for (int i = 0; i < o.honestPlayers; ++i) honest.push_back(signUp("H" + std::to_string(round) + "-" + std::to_string(i)));
  InputScript idle, endless;
  const int claimFrames = ss.frameSlack;
  const int endlessClaim = (ss.maxFrames - ss.frameSlack) / ScoreServer::Settings{}.framesPerStair + 1;
  for (int i = 0; i < claimFrames; ++i) idle.Append(InputFrame{});
  for (int i = 0; i < ss.maxFrames; ++i) endless.Append(InputFrame{});
  const std::string idleBody = json({{"mode", "classic"}, {"claimed_score", 0}, {"replay", idle.Serialize()}}).dump();
  const std::string endlessBody =
      json({{"mode", "classic"}, {"claimed_score", endlessClaim}, {"replay", endless.Serialize()}}).dump();
  const std::string honestBody =
      json({{"mode", "classic"}, {"claimed_score", recordings[0].second}, {"replay", recordings[0].first.Serialize()}}).dump();
  // Each run on a ticket of its sender's for its seed, put straight into the store (issued two days ago,
  // so that no run is longer than the time since its ticket); the flood is refused for what it costs.
  auto ticketed = [&](const std::string& bodyText, const std::string& name, uint64_t seed) {
    json body = json::parse(bodyText);
    const int64_t now = ScoreServer::UnixNow();
    const std::string id = TicketSecret::NewId().value_or("");
    store.IssueTickets(name, {Ticket{id, "", "classic", seed, now - 2 * 86400, now + 86400, ""}}, 1 << 30, now);
    body["ticket_id"] = id;
    return body;
  };
  // One untimed run, so that the worker has made its sound bank before the clock starts.
  {
    json body = ticketed(honestBody, "H" + std::to_string(round) + "-0", recordings[0].first.seed);
    body["run_id"] = "flood-warm-" + std::to_string(round) + "-0000000";
    client.set_read_timeout(60, 0);
    client.Post("/v1/runs", {{"Authorization", "Bearer " + honest[0]}, {"X-Forwarded-For", "10.9.9.9"}}, body.dump(),
                "application/json");
  }
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.floodSeconds));
  std::atomic<int> sent{0}, replayed{0}, limited{0}, busy{0};
  std::atomic<int> ids{0};
  std::vector<std::thread> threads;
  if (flooding)
    for (int c = 0; c < 4; ++c)
      threads.emplace_back([&, c] {
        httplib::Client cli("127.0.0.1", port);
        cli.set_read_timeout(60, 0);
        for (int i = 0; Clock::now() < until; ++i) {
          json body = ticketed((i + c) % 2 ? endlessBody : idleBody, "Flood" + std::to_string(round), (i + c) % 2 ? endless.seed : idle.seed);
          body["run_id"] = "flood-" + std::to_string(round) + "-" + std::to_string(ids++) + "-0000000";
          auto r = cli.Post("/v1/runs", {{"Authorization", "Bearer " + flooder}, {"X-Forwarded-For", "203.0.113.66"}},
                            body.dump(), "application/json");
          ++sent;
          const int status = r ? r->status : 0;
          (status == 422 ? replayed : status == 429 ? limited : busy)++;
          // A refused or limited answer comes back at once: a little pause keeps the clients' own loop
          // from taking the CPU the server's replays need.
          if (status != 422) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
  std::mutex mutex;
  // Verdicts of runs sent once the flooder's burst is spent (its first 10 s), apart.
  const auto settled = Clock::now() + std::chrono::seconds(10);
  std::vector<double> seconds, afterBurst;
  int accepted = 0, others = 0;
  for (int p = 0; p < o.honestPlayers; ++p)
    threads.emplace_back([&, p] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_read_timeout(60, 0);
      const std::string from = "198.51.100." + std::to_string(p + 1);
      // Spread over the first two and a half seconds, so the players do not all send at once.
      std::this_thread::sleep_for(std::chrono::milliseconds(2500 * p / std::max(1, o.honestPlayers)));
      for (int i = 0; Clock::now() < until; ++i) {
        json body = ticketed(honestBody, "H" + std::to_string(round) + "-" + std::to_string(p), recordings[0].first.seed);
        body["run_id"] = "honest-" + std::to_string(round) + "-" + std::to_string(p) + "-" + std::to_string(i) + "-000000";
        const auto t0 = Clock::now();
        auto r = cli.Post("/v1/runs", {{"Authorization", "Bearer " + honest[static_cast<size_t>(p)]}, {"X-Forwarded-For", from}},
                          body.dump(), "application/json");
        const double took = std::chrono::duration<double>(Clock::now() - t0).count();
        {
          std::lock_guard lock(mutex);
          seconds.push_back(took);
          if (t0 >= settled) afterBurst.push_back(took);
          (r && r->status == 200 ? accepted : others)++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
      }
    });
  for (auto& t : threads) t.join();
  std::printf("%s\n", json({{"figure", "honest verdicts beside a flood, seconds"},
                            {"flood", flooding},
                            {"budgets", budgets},
                            {"workers", o.workers},
                            {"seconds", o.floodSeconds},
                            {"honest_players", o.honestPlayers},
                            {"honest_runs", seconds.size()},
                            {"honest_accepted", accepted},
                            {"honest_not_accepted", others},
                            {"p50", Percentile(seconds, 0.5)},
                            {"p99", Percentile(seconds, 0.99)},
                            {"max", Percentile(seconds, 1.0)},
                            {"after_10s_runs", afterBurst.size()},
                            {"after_10s_p50", Percentile(afterBurst, 0.5)},
                            {"after_10s_p99", Percentile(afterBurst, 0.99)},
                            {"after_10s_max", Percentile(afterBurst, 1.0)},
                            {"flood_sent", sent.load()},
                            {"flood_replayed_and_refused", replayed.load()},
                            {"flood_429", limited.load()},
                            {"flood_other", busy.load()}})
                          .dump()
                          .c_str());
  std::fflush(stdout);
  server.Stop();
  serving.join();
}

double ChildCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// What the replaying alone costs: runs per second of the workers' own CPU time (start-up included), the
// figure a server's cores are bought by, apart from the HTTP, the store and this program's clients.
void PrintReplayCpu(const std::string& kind, int runs, double cpuSeconds) {
  std::printf("%s\n", json({{"store", kind},
                            {"figure", "verified runs per second of a worker's CPU"},
                            {"runs", runs},
                            {"worker_cpu_seconds", cpuSeconds},
                            {"per_cpu_second", cpuSeconds > 0 ? runs / cpuSeconds : 0.0}})
                          .dump()
                          .c_str());
  std::fflush(stdout);
}

}  // namespace

// 5. The scaled layout: a front here, `count` verifier processes of the server's own program, the work
// queue and the store on `redis`. Returns false when it could not be set up.
bool MeasureVerifiers(int count, const std::string& redis, const Options& o, const std::string& program,
                      const std::vector<std::pair<InputScript, int>>& recordings) {
  const std::string prefix = "load" + std::to_string(count);
  RedisStore store(redis, prefix);
  if (!store.ok()) {
    std::fprintf(stderr, "hollowmere-scores-load: %s\n", store.error().c_str());
    return false;
  }
  StreamQueue::Settings qs;
  qs.redis = redis;
  qs.prefix = prefix;
  auto queue = std::make_shared<StreamQueue>(qs);
  if (!queue->ok()) {
    std::fprintf(stderr, "hollowmere-scores-load: %s\n", queue->error().c_str());
    return false;
  }
  std::vector<pid_t> pids;
  for (int i = 0; i < count; ++i) {
    std::vector<std::string> args{program, "--role", "verifier", "--store", "redis", "--redis", redis, "--redis-prefix",
                                  prefix, "--workers", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) pids.push_back(pid);
    posix_spawn_file_actions_destroy(&actions);
  }
  RunVerifier::Settings vs;
  vs.workerProgram = program;
  vs.workers = 1;  // the front replays nothing
  RunVerifier idle(vs);
  ScoreServer::Settings ss;
  ss.addressPerSecond = ss.addressBurst = 1e9;
  ss.playerRunsPerSecond = ss.playerRunsBurst = 1e9;
  const int clients = std::max(o.clients, 2 * count);
  ss.threads = std::max(ss.threads, clients + 8);
  ss.connectionsPerAddress = 100000;
  // One account stands in for many players: its replay budgets are not what is measured here (the front
  // still reserves and settles them with each verdict's CPU time).
  ss.playerReplayPerSecond = ss.addressReplayPerSecond = 1e9;
  ss.playerReplayBurst = ss.addressReplayBurst = 1e9;
  ss.queue = queue;
  ss.queueWaitSeconds = 60;
  ScoreServer server(store, idle, ss);
  const int port = server.Bind("127.0.0.1", 0);
  std::thread serving([&] { server.Serve(); });
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(90, 0);
  while (!client.Get("/v1/health")) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::string token = json::parse(client.Post("/v1/players", R"({"name":"Load"})", "application/json")->body)
                                .value("token", "");
  std::vector<std::string> bodies;
  for (const auto& [script, score] : recordings)
    bodies.push_back(json({{"mode", "classic"}, {"claimed_score", score}, {"replay", script.Serialize()}}).dump());
  // Every run on a ticket of its own for its recording's seed, put straight into the store as the
  // single-server figures do (the front checks it as any, the verifier marks it used).
  std::map<std::string, std::vector<std::string>> tickets;
  {
    const int64_t now = ScoreServer::UnixNow();
    std::vector<Ticket> issued;
    for (const auto& [tag, n] : {std::pair<std::string, int>{"warm", 4 * count}, {"run", o.runs}})
      for (int i = 0; i < n; ++i) {
        const uint64_t seed = recordings[static_cast<size_t>(i) % recordings.size()].first.seed;
        issued.push_back(Ticket{TicketSecret::NewId().value_or(""), "", "classic", seed, now - 3600, now + 86400, ""});
        tickets[tag].push_back(issued.back().id);
      }
    store.IssueTickets("Load", issued, static_cast<int>(issued.size()), now);
  }
  std::atomic<int> next{0}, accepted{0}, other{0};
  auto send = [&](const std::string& tag, int limit, Clock::time_point until) {
    httplib::Client cli("127.0.0.1", port);
    cli.set_read_timeout(90, 0);
    for (int i; (i = next++) < limit && Clock::now() < until;) {
      json body = json::parse(bodies[static_cast<size_t>(i) % bodies.size()]);
      body["run_id"] = "load-" + tag + "-" + std::to_string(i) + "-0000000";
      body["ticket_id"] = tickets[tag][static_cast<size_t>(i)];
      auto r = cli.Post("/v1/runs", {{"Authorization", "Bearer " + token}}, body.dump(), "application/json");
      (r && r->status == 200 ? accepted : other)++;
    }
  };
  // Untimed warm-up: every verifier has started its worker and replayed before the clock starts.
  {
    std::vector<std::thread> warm;
    for (int c = 0; c < clients; ++c) warm.emplace_back(send, "warm", 4 * count, Clock::now() + std::chrono::seconds(60));
    for (auto& t : warm) t.join();
  }
  next = 0;
  accepted = 0;
  other = 0;
  const auto start = Clock::now();
  const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> senders;
  for (int c = 0; c < clients; ++c) senders.emplace_back(send, "run", o.runs, until);
  // Reads of the board straight from the store while the verifiers are saturated.
  std::atomic<bool> sending{true};
  std::vector<double> reads;
  std::thread reader([&] {
    while (sending) {
      const auto t0 = Clock::now();
      store.Top("classic", 100);
      reads.push_back(Ms(Clock::now() - t0));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  for (auto& t : senders) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  sending = false;
  reader.join();
  std::printf("%s\n", json({{"layout", o.cluster ? "front and verifiers over a Redis Cluster" : "front and verifiers over one Redis"},
                            {"figure", "verified 300-stair runs per second"},
                            {"verifiers", count},
                            {"runs", accepted + other},
                            {"not_accepted", other.load()},
                            {"seconds", seconds},
                            {"per_second", (accepted + other) / seconds},
                            {"per_second_per_verifier", (accepted + other) / seconds / count},
                            {"top100_store_reads", reads.size()},
                            {"top100_store_p50_ms", Percentile(reads, 0.5)},
                            {"top100_store_p99_ms", Percentile(reads, 0.99)}})
                          .dump()
                          .c_str());
  std::fflush(stdout);
  server.Stop();
  serving.join();
  for (pid_t pid : pids) kill(pid, SIGTERM);
  for (pid_t pid : pids) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return true;
}

int main(int argc, char** argv) {
  Options o;
  CLI::App app("hollowmere-scores-load: the score server's throughput and read figures on loopback",
               "hollowmere-scores-load");
  app.add_option("--runs", o.runs, "Most submissions timed per store (default 60)")->check(CLI::Range(1, 100000));
  app.add_option("--seconds", o.seconds, "Longest submission phase per store (default 60)")->check(CLI::Range(1.0, 600.0));
  app.add_option("--players", o.players, "Players stored for the reads (default 100000)")->check(CLI::Range(100, 1000000));
  app.add_option("--reads", o.reads, "Top-100 reads timed (default 2000)")->check(CLI::Range(1, 1000000));
  app.add_option("--workers", o.workers, "Replaying processes (default 1)")->check(CLI::Range(1, 64));
  app.add_option("--clients", o.clients, "HTTP clients sending runs at once (default 2)")->check(CLI::Range(1, 64));
  app.add_option("--store", o.stores, "sqlite and/or redis (default both)")->check(CLI::IsMember({"sqlite", "redis"}));
  app.add_option("--verifiers", o.verifiers, "Verifier processes for the scaled layout, e.g. 1,2,4,8 (default: not measured)")
      ->delimiter(',')
      ->check(CLI::Range(1, 64));
  app.add_flag("--cluster", o.cluster, "The scaled layout on a Redis Cluster of three masters and three replicas");
  app.add_flag("--flood", o.flood,
               "Instead: honest players' verdict times beside one account flooding with idle and endless recordings,\n"
               "with no flood, and with a flood against the replay budgets off and on (SQLite)");
  app.add_option("--flood-seconds", o.floodSeconds, "Length of each flood figure (default 30)")->check(CLI::Range(1.0, 600.0));
  app.add_option("--honest-players", o.honestPlayers, "Honest players beside the flood (default 8)")->check(CLI::Range(1, 64));
  CLI11_PARSE(app, argc, argv);

  const std::string workerProgram =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "hollowmere-scores").string();
  const auto recordings = Recordings();
  if (!o.verifiers.empty()) {
    // The scaled layout alone: the single-server figures are the phases below.
    std::unique_ptr<RedisClusterProcess> cluster;
    std::unique_ptr<RedisProcess> single;
    std::string address;
    if (o.cluster) {
      cluster = std::make_unique<RedisClusterProcess>();
      if (!cluster->ok()) {
        std::fprintf(stderr, "hollowmere-scores-load: %s\n", cluster->error().c_str());
        return 1;
      }
      address = cluster->address();
    } else {
      single = std::make_unique<RedisProcess>();
      if (!single->ok()) {
        std::fprintf(stderr, "hollowmere-scores-load: %s\n", single->error().c_str());
        return 1;
      }
      address = single->address();
    }
    for (int count : o.verifiers)
      if (!MeasureVerifiers(count, address, o, workerProgram, recordings)) return 1;
    return 0;
  }
  if (o.flood) {
    std::string pattern = (std::filesystem::temp_directory_path() / "hm-flood-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    {
      SqliteStore store(pattern + "/scores.sqlite");
      if (!store.ok()) {
        std::fprintf(stderr, "hollowmere-scores-load: %s\n", store.error().c_str());
        return 1;
      }
      Flood(store, o, workerProgram, recordings, false, true);
      Flood(store, o, workerProgram, recordings, true, false);
      Flood(store, o, workerProgram, recordings, true, true);
    }
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return 0;
  }
  for (const std::string& kind : o.stores) {
    if (kind == "sqlite") {
      std::string pattern = (std::filesystem::temp_directory_path() / "hm-load-XXXXXX").string();
      if (!mkdtemp(pattern.data())) return 1;
      {
        SqliteStore store(pattern + "/scores.sqlite");
        if (!store.ok()) {
          std::fprintf(stderr, "hollowmere-scores-load: %s\n", store.error().c_str());
          return 1;
        }
        const std::string dir = pattern;
        const double cpu0 = ChildCpuSeconds();
        const int runs = Measure(kind, store, o, workerProgram, recordings, [dir] {
          int64_t bytes = 0;
          for (const auto& f : std::filesystem::directory_iterator(dir)) bytes += static_cast<int64_t>(f.file_size());
          return bytes;
        }, [&] { FillSqlite(pattern + "/scores.sqlite", o.players); });
        PrintReplayCpu(kind, runs, ChildCpuSeconds() - cpu0);
      }
      // 4. A run's commit through the store, synced and not.
      for (const auto sync : {SqliteStore::Sync::Full, SqliteStore::Sync::Normal}) {
        SqliteStore store(pattern + (sync == SqliteStore::Sync::Full ? "/full.sqlite" : "/normal.sqlite"), sync);
        store.CreatePlayer("c", PlayerToken::Hash("c"), "2026-12-01");
        std::vector<double> ms;
        for (int i = 0; i < 500; ++i) {
          const auto t0 = Clock::now();
          store.SubmitRun("c", "classic", "commit-run-" + std::to_string(i) + "-0000000", i, "2026-12-01", "d");
          ms.push_back(Ms(Clock::now() - t0));
        }
        std::printf("%s\n", json({{"store", kind},
                                  {"figure", "an accepted run's commit, ms"},
                                  {"synchronous", sync == SqliteStore::Sync::Full ? "FULL" : "NORMAL"},
                                  {"commits", ms.size()},
                                  {"p50", Percentile(ms, 0.5)},
                                  {"p99", Percentile(ms, 0.99)}})
                                .dump()
                                .c_str());
        std::fflush(stdout);
      }
      std::error_code ec;
      std::filesystem::remove_all(pattern, ec);
    } else {
      RedisProcess redis;
      if (!redis.ok()) {
        std::fprintf(stderr, "hollowmere-scores-load: skipping redis: %s\n", redis.error().c_str());
        continue;
      }
      RedisStore store(redis.address(), "load");
      if (!store.ok()) {
        std::fprintf(stderr, "hollowmere-scores-load: %s\n", store.error().c_str());
        return 1;
      }
      const double cpu0 = ChildCpuSeconds();
      const int runs = Measure(kind, store, o, workerProgram, recordings, [&store] { return store.UsedMemory(); },
                               [&] { FillThroughStore(store, o.players); });
      PrintReplayCpu(kind, runs, ChildCpuSeconds() - cpu0);  // redis-server is still running: not counted
    }
  }
  return 0;
}
