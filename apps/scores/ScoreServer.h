// The score server's HTTP side: the routes of the /v1 API over a store and a run verifier, with the
// limits that make it safe to expose: bounded bodies and recordings, rate limits per address and per
// player, checked names, tokens compared by hash, CORS for the configured origins only.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Metrics.h"
#include "RateLimiter.h"
#include "ReplayBudget.h"
#include "RunVerifier.h"
#include "ScoreStore.h"
#include "StreamQueue.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace hm {

struct InputScript;

class ScoreServer {
 public:
  struct Settings {
    size_t maxBodyBytes = 4 * 1024 * 1024;  ///< a larger request is answered 413 unread
    int maxFrames = 216000;                 ///< the longest run accepted, in frames (an hour at 60 fps)
    std::vector<std::string> corsOrigins;   ///< origins whose pages may call the API (exact match)
    double addressPerSecond = 20;           ///< requests per second an address earns back ...
    double addressBurst = 60;               ///< ... and may spend at once
    /// Addresses of reverse proxies in front of the server: a request from one counts against the last
    /// X-Forwarded-For hop instead (none by default: the header is ignored).
    std::vector<std::string> trustedProxies;
    double playerRunsPerSecond = 0.5;       ///< run submissions per second a player earns back ...
    double playerRunsBurst = 10;            ///< ... and may spend at once
    /// A run's frames follow its claim: at most this many per stair claimed, plus `frameSlack` (honest
    /// bot runs take about 30 a stair in classic and up to about 390 in hardcore, where obstacles hold
    /// the box; a person may wait longer), so an idle or endless recording is refused from its header.
    int framesPerStair = 900;
    int frameSlack = 18000;                 ///< 5 minutes of ticks: a run's start, and pauses on the way
    /// Replay CPU seconds a player earns back a second, and may spend at once (a 300-stair run costs
    /// about 0.04 s, a run at the frame budget 0.5 to 0.8 s): checked before a run is queued, charged with
    /// what its worker used.
    double playerReplayPerSecond = 0.02;
    double playerReplayBurst = 2;
    double addressReplayPerSecond = 0.2;    ///< the same for an address (an IPv6 /64): many players
    double addressReplayBurst = 30;         ///< may share one
    /// What a replay is charged when it is let in, by its frames, until its worker's CPU time is known.
    double replaySecondsPerFrame = 4e-6;
    int threads = 128;                      ///< HTTP threads, one per open connection: more than the
                                            ///< verifier's queue and the kept-alive readers together,
                                            ///< so reads always find one while runs wait for a worker
    int connectionsPerAddress = 32;         ///< open connections one address (an IPv6 /64) may hold;
                                            ///< trusted proxies are not limited
    double headerSeconds = 5;               ///< the longest a request's headers may take to arrive,
                                            ///< however they trickle (on top of the keep-alive wait)
    double bodySeconds = 10;                ///< the longest a request's body may take to arrive
    int keepAliveSeconds = 2;               ///< how long an idle connection is kept for its next request
    int listenBacklog = 1024;               ///< connections the system queues before they are accepted
    double boardCacheSeconds = 1;           ///< how long a board's answer is served again unchanged (an
                                            ///< accepted run here renews it at once; 0: never kept)
    std::function<std::string()> today;     ///< the UTC day, "2026-12-23" (tests pin it)
    /// Where the server counts what GET /metrics shows (one of its own when none is given; a store
    /// timed into the same registry shows its latency there too).
    std::shared_ptr<Metrics> metrics;
    /// In the scaled layout (a front): runs go onto this queue for verifiers elsewhere, and the answer is
    /// their verdict if it comes within `queueWaitSeconds` (else 503 with Retry-After: the client keeps
    /// the run, and its resend under the same id is answered from the verdict). None: verified here.
    std::shared_ptr<StreamQueue> queue;
    double queueWaitSeconds = 10;
    /// Addresses beside loopback that may read /metrics (a scraper on another machine).
    std::vector<std::string> metricsFrom;
    std::function<int64_t()> now;           ///< Unix seconds, for tickets (tests pin it)
    /// The secret tickets' seeds are derived from (TicketSecret); empty: a fresh one for this server's
    /// life. Seeds are kept with their tickets, so servers on one store need not share it.
    std::string ticketSecret;
    int64_t ticketSeconds = 14 * 24 * 3600; ///< how long a ticket may wait for its run (offline play)
    int ticketsHeld = 8;                    ///< unused tickets a player may hold per mode; a request
                                            ///< beyond that withdraws the oldest
    int ticketsPerRequest = 8;              ///< the most tickets one request may ask for
    /// How much longer a run may be than the time since its ticket was issued (the clock's whole
    /// seconds and a run's last frames).
    int64_t ticketSlackSeconds = 5;
    /// How long after the end of its UTC day a run of the day's staircase still counts (a run played
    /// offline is sent when the device is back online); later it is refused "day over".
    int64_t dayGraceSeconds = 24 * 3600;
    /// The recordings of a board's top runs kept for watching: the best this many of each board ...
    int keptRecordings = 100;
    /// ... as far as their bytes together fit in this (the best first; a recording that does not fit
    /// is not kept, nor any below it).
    int64_t keptRecordingBytes = 32 << 20;
  };

  ScoreServer(ScoreStore& store, RunVerifier& verifier, Settings settings);
  ~ScoreServer();
  ScoreServer(const ScoreServer&) = delete;
  ScoreServer& operator=(const ScoreServer&) = delete;

  /// Binds `host:port` (port 0: any free one); the bound port, or -1.
  int Bind(const std::string& host, int port);
  /// Serves until Stop; call after Bind.
  void Serve();
  void Stop();

  /// Whether `host` names this machine only (127.0.0.0/8, ::1, localhost): anything else needs --public.
  static bool Loopback(const std::string& host);
  /// Today in UTC as "YYYY-MM-DD".
  static std::string UtcToday();
  /// Now in Unix seconds.
  static int64_t UnixNow();

 private:
  class Connections;
  class Http;
  void Routes();
  /// The metrics' families and the /metrics route.
  void MetricsRoute();
  /// Why a run on `ticket` (looked up by the run's ticket id) is refused, or nullopt when it may be
  /// replayed.
  std::optional<std::string> TicketRefusal(const std::optional<Ticket>& ticket, const std::string& playerKey,
                                           const std::string& mode, const std::string& runId,
                                           const InputScript& script, int64_t now) const;

  /// Keeps a verified run's recording when it is its player's new best, then prunes the board's
  /// recordings to the bounds. A store that fails here costs the watchers only, never the run's answer.
  void KeepBoardRecording(const std::string& name, const std::string& mode, const std::string& runId, int64_t score,
                          const std::string& replay);

  ScoreStore& store_;
  RunVerifier& verifier_;
  Settings settings_;
  std::shared_ptr<Metrics> metrics_;
  RateLimiter byAddress_;
  RateLimiter runsByPlayer_;
  ReplayBudget replayByPlayer_;
  ReplayBudget replayByAddress_;
  struct BoardCache;
  std::unique_ptr<BoardCache> boards_;
  std::unique_ptr<Connections> connections_;
  std::unique_ptr<httplib::Server> http_;
  int listenSocket_ = -1;
  std::mutex forgetting_;
  std::string forgotten_;  ///< the day the boards of days before it were last let go on
};

}  // namespace hm
