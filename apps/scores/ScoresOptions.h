// The score server's command line.
#pragma once

#include <string>
#include <vector>

namespace hm {

struct ScoresOptions {
  std::string host = "127.0.0.1";
  int port = 8470;
  bool isPublic = false;  ///< --public: may listen beyond loopback (put TLS in front first)
  std::string dataDir;    ///< the SQLite file lives here ("scores.sqlite")
  std::string store = "sqlite";
  std::string redis = "127.0.0.1:6379";
  std::string redisPrefix = "hm";
  int redisWaitReplicas = 0, redisWaitMs = 500;
  int workers = 2;
  double verifySeconds = 10;
  int maxFrames = 216000;
  int maxBodyMiB = 4;
  int threads = 128;
  int connectionsPerAddress = 32;
  double headerSeconds = 5, bodySeconds = 10;
  int maxWaiting = 8;
  std::vector<std::string> corsOrigins{"http://127.0.0.1:8080", "http://localhost:8080"};
  double addressPerSecond = 20, addressBurst = 60;
  std::vector<std::string> trustedProxies;  ///< --trusted-proxy: none by default
  double playerRunsPerSecond = 0.5, playerRunsBurst = 10;
  std::string role = "both";  ///< --role: front (HTTP, runs onto the queue), verifier (replays from it), both
  double verdictWaitSeconds = 10, claimIdleSeconds = 30;
  int maxTries = 3;
  int metricsPort = 0;  ///< --metrics-port: a verifier's /metrics (0: none)
  std::vector<std::string> metricsFrom;     ///< --metrics-from: beside loopback, who may read /metrics
  std::string ticketSecret;  ///< --ticket-secret: the secret's file (default "ticket-secret" in --data-dir)
  double ticketDays = 14;    ///< how long a ticket waits for its run
  int ticketsHeld = 8;       ///< unused tickets a player may hold per mode
  double ticketSlackSeconds = 5;  ///< how much longer a run may be than the time since its ticket
  int framesPerStair = 900, frameSlack = 18000;
  double playerReplayPerSecond = 0.02, playerReplayBurst = 2;
  double addressReplayPerSecond = 0.2, addressReplayBurst = 30;
  double dayGraceHours = 24;  ///< how long after its day a run of the day's staircase still counts

  bool worker = false;  ///< --verify-worker: this process replays runs for a server
  std::string block;    ///< --block NAME: block that player in the store and remove their scores, then exit
  bool help = false;
  std::string usage;
  std::string error;
  int keptRecordings = 100;   ///< --kept-recordings: the top runs of each board kept to watch
  int keptRecordingMiB = 32;  ///< --kept-recording-mib: the most their recordings take per board
};

ScoresOptions ParseScoresOptions(const std::vector<std::string>& args);

}  // namespace hm
