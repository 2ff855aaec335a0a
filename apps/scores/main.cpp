// hollowmere-scores: the online leaderboards. Every submitted run is replayed by the game's own code in a
// worker process before its score counts; see docs/score-server.md.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <memory>
#include <thread>
#include <optional>

#include "QueueVerifier.h"
#include "RedisStore.h"
#include "RunVerifier.h"
#include "ScoreServer.h"
#include "ScoresOptions.h"
#include "SqliteStore.h"
#include "StreamQueue.h"
#include "TimedStore.h"
#include "TicketSecret.h"

namespace {
// Set only while main has a ScoreServer to stop; it stays null in the verifier role.
hm::ScoreServer* g_server = nullptr;
volatile sig_atomic_t g_stop = 0;
// Serves both roles. With a server, Stop makes Serve return in main; in the verifier role only the
// flag is set, and the loop there looks at it about every 200 ms.
void OnSignal(int) {
  g_stop = 1;
  if (g_server) g_server->Stop();
}
}  // namespace

// Settles the one-shot modes first (worker, help, blocking a player), then opens the store and,
// for a split role, the queue. After that it runs either the verifier loop or the HTTP server
// until a signal. It returns 2 for options it cannot accept and 1 when something fails at run
// time.
int main(int argc, char** argv) {
  using namespace hm;
  ScoresOptions opt = ParseScoresOptions(std::vector<std::string>(argv + 1, argv + argc));
  // Comes before every other check, so a worker process opens no store, queue or port.
  if (opt.worker) return RunVerifier::WorkerMain();
  if (opt.help) {
    std::fputs(opt.usage.c_str(), stdout);
    return 0;
  }
  if (!opt.error.empty()) {
    std::fprintf(stderr, "hollowmere-scores: %s\nRun with --help for every option.\n", opt.error.c_str());
    return 2;
  }
  if (!ScoreServer::Loopback(opt.host) && !opt.isPublic) {
    std::fprintf(stderr,
                 "hollowmere-scores: %s is beyond this machine; give --public to listen there, and put a TLS "
                 "proxy in front first\n",
                 opt.host.c_str());
    return 2;
  }

  std::unique_ptr<ScoreStore> store;
  if (opt.store == "sqlite") {
    std::error_code ec;
    // The error code form does not throw; whether the store can be used is decided by ok() below.
    std::filesystem::create_directories(opt.dataDir, ec);
    auto sqlite = std::make_unique<SqliteStore>((std::filesystem::path(opt.dataDir) / "scores.sqlite").string());
    if (!sqlite->ok()) {
      std::fprintf(stderr, "hollowmere-scores: %s\n", sqlite->error().c_str());
      return 1;
    }
    store = std::move(sqlite);
  } else {
    auto redis = std::make_unique<RedisStore>(opt.redis, opt.redisPrefix);
    if (!redis->ok()) {
      std::fprintf(stderr, "hollowmere-scores: %s\n", redis->error().c_str());
      return 1;
    }
    redis->SetReplicaWait(opt.redisWaitReplicas, opt.redisWaitMs);
    // Both outcomes here are only warnings: the start goes on even when Redis cannot say how it
    // persists.
    try {
      const std::string warning = redis->DurabilityWarning();
      if (!warning.empty())
        std::fprintf(stderr, "hollowmere-scores: WARNING: accepted runs are not durable: %s\n", warning.c_str());
    } catch (const StoreError& e) {
      std::fprintf(stderr, "hollowmere-scores: WARNING: cannot tell whether Redis persists what it is told: %s\n", e.what());
    }
    store = std::move(redis);
  }

  // A one-shot command: it blocks the player in the store and exits before a queue, worker or port
  // is set up.
  if (!opt.block.empty()) {
    try {
      if (!store->Block(opt.block)) {
        std::fprintf(stderr, "hollowmere-scores: no player is named %s\n", opt.block.c_str());
        return 1;
      }
    } catch (const StoreError& e) {
      std::fprintf(stderr, "hollowmere-scores: %s\n", e.what());
      return 1;
    }
    std::printf("hollowmere-scores: %s is blocked and off every board\n", opt.block.c_str());
    return 0;
  }

  // Stays null in the role "both", where this process replays its runs itself. The other roles
  // have a working queue from here on, or have already exited.
  std::shared_ptr<StreamQueue> queue;
  if (opt.role != "both") {
    StreamQueue::Settings qs;
    qs.redis = opt.redis;
    qs.prefix = opt.redisPrefix;
    qs.maxTries = opt.maxTries;
    // Multiplied before the cast, so parts of a second count: 2.5 becomes 2500 ms.
    qs.claimIdle = std::chrono::milliseconds(static_cast<int64_t>(opt.claimIdleSeconds * 1000));
    queue = std::make_shared<StreamQueue>(qs);
    if (!queue->ok()) {
      std::fprintf(stderr, "hollowmere-scores: the work queue: %s\n", queue->error().c_str());
      return 1;
    }
  }

  RunVerifier::Settings vs;
  // The workers run this same executable, whose worker mode is taken at the top of main.
  // read_symlink throws if the link cannot be read.
  vs.workerProgram = std::filesystem::read_symlink("/proc/self/exe").string();
  // A front replays nothing (its runs go to the queue): one idle worker stands in.
  vs.workers = opt.role == "front" ? 1 : opt.workers;
  vs.timeBudgetSeconds = opt.verifySeconds;
  vs.maxWaiting = opt.maxWaiting;
  RunVerifier verifier(vs);

  if (opt.role == "verifier") {
    // No HTTP: runs come from the queue until a signal stops it.
    Metrics metrics;
    QueueVerifier::Settings qv;
    qv.threads = opt.workers;
    qv.maxFrames = opt.maxFrames;
    qv.metrics = &metrics;
    // Borrows the queue, the verifier, the store and the metrics, all declared earlier and so
    // destroyed later. The queue cannot be null, since this role is not "both".
    QueueVerifier replaying(*queue, verifier, *store, qv);
    // Its own figures (replay times, verdicts), for a scraper on loopback or a --metrics-from address.
    httplib::Server metricsHttp;
    std::thread metricsThread;
    if (opt.metricsPort > 0) {
      metricsHttp.Get("/metrics", [&](const httplib::Request& req, httplib::Response& res) {
        const bool named = std::find(opt.metricsFrom.begin(), opt.metricsFrom.end(), req.remote_addr) != opt.metricsFrom.end();
        // A forwarded request is refused even from loopback, since a proxy on this machine would
        // make an outside caller look local. The answer is 404, as for a page that does not exist.
        if (req.has_header("X-Forwarded-For") || !(ScoreServer::Loopback(req.remote_addr) || named)) {
          res.status = 404;
          return;
        }
        res.set_content(metrics.Text(), Metrics::kContentType);
      });
      // Bound here and not in the thread, so that a port already taken ends the start with a
      // message. Only the blocking listen is left to the thread.
      if (!metricsHttp.bind_to_port(opt.host, opt.metricsPort)) {
        std::fprintf(stderr, "hollowmere-scores: cannot listen on %s:%d\n", opt.host.c_str(), opt.metricsPort);
        return 1;
      }
      metricsThread = std::thread([&] { metricsHttp.listen_after_bind(); });
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    replaying.Start();
    std::printf("{\"verifier\":\"%s\",\"workers\":%d}\n", opt.redis.c_str(), opt.workers);
    std::fflush(stdout);
    while (!g_stop) usleep(200000);
    // The replaying stops first, so its figures can be read until it has ended. The metrics thread
    // must then be joined: it uses `metricsHttp` by reference, and destroying a thread that is
    // still joinable ends the process.
    replaying.Stop();
    if (metricsThread.joinable()) {
      metricsHttp.stop();
      metricsThread.join();
    }
    return 0;
  }

  // A verifier issues no ticket (the front that did kept each seed with its ticket), so it needs no secret.
  // The tickets' secret: never built in, never logged; a file of its own, so that it never travels with
  // the store (a Redis dump, a replica) and each server may keep its own.
  if (opt.ticketSecret.empty() && opt.dataDir.empty()) {
    std::fprintf(stderr, "hollowmere-scores: the redis store wants --ticket-secret FILE (or a --data-dir to keep it in)\n");
    return 2;
  }
  // An explicit --ticket-secret wins over the file in the data directory; the check above makes
  // sure that one of the two is given.
  const std::string secretPath = !opt.ticketSecret.empty() ? opt.ticketSecret
                                                           : (std::filesystem::path(opt.dataDir) / "ticket-secret").string();
  std::string secretError;
  std::optional<std::string> secret = TicketSecret::Load(secretPath, secretError);
  if (!secret) {
    std::fprintf(stderr, "hollowmere-scores: the ticket secret: %s\n", secretError.c_str());
    return 1;
  }

  ScoreServer::Settings ss;
  ss.ticketSecret = std::move(*secret);
  ss.ticketSeconds = static_cast<int64_t>(opt.ticketDays * 24 * 3600);
  ss.ticketsHeld = opt.ticketsHeld;
  ss.ticketSlackSeconds = static_cast<int64_t>(opt.ticketSlackSeconds);
  ss.dayGraceSeconds = static_cast<int64_t>(opt.dayGraceHours * 3600);
  ss.keptRecordings = opt.keptRecordings;
  // Widened before the shift, so the sum is done in 64 bits: 256 MiB gives 268435456 bytes.
  ss.keptRecordingBytes = static_cast<int64_t>(opt.keptRecordingMiB) << 20;
  ss.maxBodyBytes = static_cast<size_t>(opt.maxBodyMiB) * 1024 * 1024;
  ss.maxFrames = opt.maxFrames;
  ss.corsOrigins = opt.corsOrigins;
  ss.addressPerSecond = opt.addressPerSecond;
  ss.addressBurst = opt.addressBurst;
  ss.trustedProxies = opt.trustedProxies;
  ss.playerRunsPerSecond = opt.playerRunsPerSecond;
  ss.playerRunsBurst = opt.playerRunsBurst;
  ss.framesPerStair = opt.framesPerStair;
  ss.frameSlack = opt.frameSlack;
  ss.playerReplayPerSecond = opt.playerReplayPerSecond;
  ss.playerReplayBurst = opt.playerReplayBurst;
  ss.addressReplayPerSecond = opt.addressReplayPerSecond;
  ss.addressReplayBurst = opt.addressReplayBurst;
  // Raises the thread count where needed so that runs waiting or being replayed cannot take every
  // thread: with 64 waiting and 8 workers it is at least 76, which leaves four for other requests.
  ss.threads = std::max(opt.threads, opt.maxWaiting + opt.workers + 4);
  ss.connectionsPerAddress = opt.connectionsPerAddress;
  ss.headerSeconds = opt.headerSeconds;
  ss.bodySeconds = opt.bodySeconds;
  ss.metrics = std::make_shared<Metrics>();
  ss.metricsFrom = opt.metricsFrom;
  // Null in the role "both".
  ss.queue = queue;
  ss.queueWaitSeconds = opt.verdictWaitSeconds;
  // The server sees the store only through this layer, which writes to the same Metrics object
  // that the server is given. It borrows `store` and the metrics, and is destroyed before them as
  // it is declared later.
  TimedStore timed(*store, *ss.metrics);
  ScoreServer server(timed, verifier, ss);
  const int port = server.Bind(opt.host, opt.port);
  if (port < 0) {
    std::fprintf(stderr, "hollowmere-scores: cannot listen on %s:%d\n", opt.host.c_str(), opt.port);
    return 1;
  }
  // Set before the handlers are installed, so that a signal they catch finds the server to stop.
  g_server = &server;
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  // One line of JSON with the port that Bind returned, flushed at once because Serve blocks and a
  // piped stdout would hold it back.
  std::printf("{\"listening\":\"http://%s:%d\",\"store\":\"%s\",\"workers\":%d}\n", opt.host.c_str(), port,
              store->Kind(), opt.workers);
  std::fflush(stdout);
  server.Serve();
  // Cleared before `server` is destroyed on return, so a late signal does not reach a dead object.
  g_server = nullptr;
  return 0;
}
