/*
 * Turns the score server's command line into one ScoresOptions value. Each option is bound by
 * reference to a field that already holds its default, so parsing overwrites just what was given.
 * Bounds and fixed choices are checked by the parser, option by option; the rules that tie two
 * options together run afterwards. Failures do not leave as parse exceptions: they end up as text
 * in the error field, which a caller has to look at before using the rest.
 */
#include "ScoresOptions.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "RequestChecks.h"
#include "platform/RunSettings.h"

namespace hm {

// Expects the arguments in command-line order without the program name. When error is set, other
// fields may hold a mix of defaults and given values.
ScoresOptions ParseScoresOptions(const std::vector<std::string>& args) {
  ScoresOptions o;
  // The defaults quoted in the help texts are typed by hand, while the real ones are the
  // initialisers in ScoresOptions, so a change to one has to be made in both.
  CLI::App app("hollowmere-scores: the score server; every run is replayed before its score counts",
               "hollowmere-scores");
  // Removes CLI11's built-in help flag, which would clash with the one added next and reports
  // itself by throwing a ParseError, so a request for help would land in error.
  app.set_help_flag("");
  app.add_flag("--help,-h", o.help, "Print this help");
  app.add_option("--host", o.host, "Address to listen on (default 127.0.0.1)");
  app.add_option("--port", o.port, "Port (default 8470; 0 picks a free one)")->check(CLI::Range(0, 65535));
  app.add_flag("--public", o.isPublic, "Allow an address beyond loopback (put a TLS proxy in front first)");
  // Not required at this level because the need depends on --store, which is known after parsing.
  app.add_option("--data-dir", o.dataDir, "Folder of the SQLite store (created if missing)")->required(false);
  // The match is case-sensitive, so store ends up exactly "sqlite" or "redis", and the plain
  // comparisons after parsing rely on that.
  app.add_option("--store", o.store, "sqlite (default) or redis")->check(CLI::IsMember({"sqlite", "redis"}));
  app.add_option("--redis", o.redis, "host:port of Redis or Valkey (default 127.0.0.1:6379)");
  app.add_option("--redis-prefix", o.redisPrefix, "Prefix of every Redis key (default hm)");
  app.add_option("--redis-wait", o.redisWaitReplicas,
                 "Replicas that must have an accepted run before it is answered (WAIT; default 0)")
      ->check(CLI::Range(0, 16));
  app.add_option("--redis-wait-ms", o.redisWaitMs, "Longest wait for them, in ms (default 500; past it: 503)")
      ->check(CLI::Range(1, 1500));
  app.add_option("--workers", o.workers, "Processes replaying runs at once (default 2)")->check(CLI::Range(1, 256));
  app.add_option("--verify-seconds", o.verifySeconds, "Longest replay of one run (default 10)")
      ->check(CLI::Range(0.1, 600.0));
  app.add_option("--max-frames", o.maxFrames, "Longest run accepted, in frames (default 216000)")
      ->check(CLI::Range(1, RunSettings::kMaxFrames));
  // Held in MiB, whereas ScoreServer::Settings counts bytes: 4 here stands for 4194304 there.
  app.add_option("--max-body-mib", o.maxBodyMiB, "Largest request body in MiB (default 4)")->check(CLI::Range(1, 64));
  app.add_option("--threads", o.threads, "HTTP threads, one per open connection (default 128)")->check(CLI::Range(2, 4096));
  app.add_option("--connections-per-address", o.connectionsPerAddress,
                 "Open connections one address (an IPv6 /64) may hold; trusted proxies are not limited (default 32)")
      ->check(CLI::Range(1, 100000));
  app.add_option("--header-seconds", o.headerSeconds, "Longest a request's headers may take to arrive (default 5)")
      ->check(CLI::Range(0.1, 600.0));
  app.add_option("--body-seconds", o.bodySeconds, "Longest a request's body may take to arrive (default 10)")
      ->check(CLI::Range(0.1, 600.0));
  // Keep this well below --threads: a run waiting for a worker holds its HTTP thread, and reads
  // need threads left over.
  app.add_option("--max-waiting", o.maxWaiting, "Runs waiting for a worker before more are answered 503 (default 8)")
      ->check(CLI::Range(1, 100000));
  // Given origins replace the two default ones instead of joining them, so a local web build has
  // to be named again beside a new origin.
  app.add_option("--cors-origin", o.corsOrigins,
                 "An origin whose pages may call the API; repeat for more (default the web build's, "
                 "http://127.0.0.1:8080 and http://localhost:8080)")
      ->take_all();
  app.add_option("--address-rate", o.addressPerSecond, "Requests per second per address (default 20)")
      ->check(CLI::PositiveNumber);
  app.add_option("--address-burst", o.addressBurst, "Requests an address may send at once (default 60)")
      ->check(CLI::Range(1.0, 1e9));
  app.add_option("--trusted-proxy", o.trustedProxies,
                 "The address of a reverse proxy in front of the server; repeat for more. A request from one\n"
                 "counts against the last X-Forwarded-For hop for --address-rate (default: none trusted, the\n"
                 "header is ignored)")
      ->check([](const std::string& v) {
        // A validator answers with an empty string to accept a value; other text becomes the parse
        // error.
        return RequestChecks::Address(v) ? std::string() : "--trusted-proxy wants an IP address, not " + v;
      })
      ->type_name("ADDR");
  app.add_option("--player-run-rate", o.playerRunsPerSecond, "Runs per second per player (default 0.5)")
      ->check(CLI::PositiveNumber);
  app.add_option("--player-run-burst", o.playerRunsBurst, "Runs a player may send at once (default 10)")
      ->check(CLI::Range(1.0, 1e9));
  app.add_option("--role", o.role,
                 "both (default): one process answers and replays. front: answers, and puts runs on the Redis\n"
                 "work queue for verifiers; verifier: replays runs from the queue (both need --store redis)")
      ->check(CLI::IsMember({"both", "front", "verifier"}));
  app.add_option("--verdict-wait", o.verdictWaitSeconds,
                 "A front's longest wait for a run's verdict before it answers 503 (default 10)")
      ->check(CLI::Range(0.1, 120.0));
  // Not compared with --verify-seconds here. A value below the time a replay takes would let a
  // second verifier pick up a run still in progress; the defaults leave room, 30 against 10.
  app.add_option("--claim-idle", o.claimIdleSeconds,
                 "Seconds a verifier may hold a run before another takes it over (default 30)")
      ->check(CLI::Range(0.1, 3600.0));
  app.add_option("--max-tries", o.maxTries, "Tries at a run before it is parked (default 3)")->check(CLI::Range(1, 100));
  // Here 0 means no metrics port, unlike --port, where 0 picks a free one.
  app.add_option("--metrics-port", o.metricsPort, "A verifier's port for /metrics on --host (default: none)")
      ->check(CLI::Range(0, 65535));
  app.add_option("--metrics-from", o.metricsFrom,
                 "An address beside loopback that may read /metrics (a scraper on another machine); repeat for\n"
                 "more. A request that came through a proxy is never answered")
      ->check([](const std::string& v) {
        return RequestChecks::Address(v) ? std::string() : "--metrics-from wants an IP address, not " + v;
      })
      ->type_name("ADDR");
  // Stays empty when not given; the default path is not filled in here.
  app.add_option("--ticket-secret", o.ticketSecret,
                 "File of the secret tickets' seeds are derived from, made (readable by its owner only) when\n"
                 "missing (default ticket-secret in --data-dir; needed with the redis store without one)")
      ->type_name("FILE");
  // Fractions are allowed: the lower bound of 0.01 days is 864 seconds.
  app.add_option("--ticket-days", o.ticketDays, "How long a ticket may wait for its run, in days (default 14)")
      ->check(CLI::Range(0.01, 365.0));
  app.add_option("--tickets-held", o.ticketsHeld,
                 "Unused tickets a player may hold per mode; asking for more withdraws the oldest (default 8)")
      ->check(CLI::Range(1, 1000));
  app.add_option("--ticket-slack", o.ticketSlackSeconds,
                 "How many seconds longer a run may be than the time since its ticket was issued (default 5)")
      ->check(CLI::Range(0.0, 1e7));
  // Works together with --frame-slack: at the defaults a claim of 100 stairs allows 900 * 100 +
  // 18000 = 108000 frames, half an hour at 60 fps.
  app.add_option("--frames-per-stair", o.framesPerStair,
                 "Frames a run may take per stair it claims, on top of --frame-slack (default 900)")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--frame-slack", o.frameSlack, "Frames a run may take beyond its stairs' share (default 18000)")
      ->check(CLI::Range(0, RunSettings::kMaxFrames));
  app.add_option("--player-replay-rate", o.playerReplayPerSecond,
                 "Replay CPU seconds per second a player earns back (default 0.02)")
      ->check(CLI::PositiveNumber);
  // Counted in CPU seconds, not runs, so it may be below 1. At the defaults a spent budget of 2 is
  // earned back in 2 / 0.02 = 100 seconds.
  app.add_option("--player-replay-burst", o.playerReplayBurst, "Replay CPU seconds a player may spend at once (default 2)")
      ->check(CLI::Range(0.001, 1e9));
  app.add_option("--address-replay-rate", o.addressReplayPerSecond,
                 "Replay CPU seconds per second an address earns back (default 0.2)")
      ->check(CLI::PositiveNumber);
  app.add_option("--address-replay-burst", o.addressReplayBurst,
                 "Replay CPU seconds an address may spend at once (default 30)")
      ->check(CLI::Range(0.001, 1e9));
  // At most six days: a day's run must land while its board can still be read.
  app.add_option("--day-grace-hours", o.dayGraceHours,
                 "How many hours after its UTC day ends a run of the day's staircase still counts (default 24)")
      ->check(CLI::Range(0.0, 144.0));
  app.add_option("--kept-recordings", o.keptRecordings,
                 "Top runs of each board whose recordings are kept to watch (default 100)")
      ->check(CLI::Range(0, 100000));
  // Widen to 64 bits before turning this into bytes: 2048 MiB is already 2^31, and the upper bound
  // is 2^36.
  app.add_option("--kept-recording-mib", o.keptRecordingMiB,
                 "Most MiB the kept recordings of one board take, the best kept first (default 32)")
      ->check(CLI::Range(0, 65536));
  app.add_option("--block", o.block,
                 "Block the player NAME in the store (given as for serving) and remove their bests and\n"
                 "achievements from every board, then exit; their name stays taken (a server running on the\n"
                 "store answers their requests 403 from then on)")
      ->type_name("NAME");
  app.add_flag("--verify-worker", o.worker, "(internal) replay runs sent by a server on stdin");
  // Taken before parsing so that usage is filled even when the arguments are refused.
  o.usage = app.help();
  // CLI11's vector overload of parse takes its arguments from the back, so they go in last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    o.error = e.what();
  }
  // Catches --role front given alone, since store is then still "sqlite". Help and a replay worker
  // are exempt, as neither opens a store.
  if (o.error.empty() && !o.help && !o.worker && o.role != "both" && o.store != "redis")
    o.error = "--role " + o.role + " needs --store redis (the work queue lives there)";
  // Runs only if nothing failed before, so the first message is kept. --block is not exempt,
  // because it needs the store it changes.
  if (o.error.empty() && !o.help && !o.worker && o.store == "sqlite" && o.dataDir.empty())
    o.error = "--data-dir is required with the sqlite store";
  return o;
}

}  // namespace hm
