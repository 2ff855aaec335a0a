// The games service on our own score server (see its HTTP API): sign-in as a named player, each ended run
// sent with its recording for the server to replay, achievement progress, and the leaderboards read back.
// Every request runs on a thread of its own; results come back on the main thread through ServiceCalls.
// Runs the server has not answered for wait in a queue in the data folder and go out again later under
// the same run id, so none is lost and none counts twice. The player's token is kept in the data folder
// (readable by its owner only) and never written to the log.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/online/ScoresClient.h"

namespace hm {

class RunQueue;

struct OnlineConfig {
  std::string server;      ///< "http://127.0.0.1:8470"
  std::string playerName;  ///< the name signed in with on first use
  std::string dataDir;     ///< where the token and the queue are kept
  int retrySeconds = 10;   ///< how long a run waits after the server could not be reached
  int timeoutMs = 5000;    ///< connect and read timeout of one request
};

class OnlineGamesClient final : public ScoresClient {
 public:
  explicit OnlineGamesClient(OnlineConfig config);
  ~OnlineGamesClient() override;

  void Activate() override;
  bool IsSignedIn() const override { return signedIn_; }
  void SignIn(std::function<void(bool)> done) override;
  /// Sends the run that just ended (recordedRun) with `score` claimed. `done` is true once the server has
  /// accepted it; false when it was refused, or could not be sent yet (it waits in the queue).
  void ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) override;
  void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) override;
  /// Reads both modes' top ten and hands them to onLeaderboard.
  void ShowLeaderboards() override;
  /// Reads the player's achievements and hands them to onAchievements.
  void ShowAchievements() override;

  /// Rows read from the server, on the main thread. Without them, each row is a log line.
  std::function<void(const std::string& mode, const std::vector<LeaderboardRow>& rows)> onLeaderboard;
  std::function<void(const std::vector<std::pair<std::string, double>>& progress)> onAchievements;

  /// Waits until every request asked for so far has been tried once (tests, quitting); false at the
  /// timeout. Results still come through ServiceCalls.
  bool Drain(int timeoutMs);
  /// Runs waiting in the queue.
  size_t queued() const;

 private:
  void Enqueue(std::function<void()> job);
  void Loop();
  // On the worker thread.
  /// Reads the token file once (no request): the sign-in a run queued now belongs to.
  void LoadKnownToken();
  bool EnsureToken();
  bool SendQueued();
  /// Asks the server for tickets until each mode holds TicketBook::kPerMode; false when it could not.
  bool FetchTickets();
  bool TicketsWanted();
  void DropToken();
  void Post(std::function<void()> call);
  void Note(std::string line);

  OnlineConfig config_;
  std::unique_ptr<RunQueue> queue_;
  std::string token_;  // the worker's only
  bool tokenRead_ = false;
  bool tokenBlocked_ = false;
  size_t toldOthers_ = 0;
  bool toldUnticketed_ = false;
  bool toldNoTickets_ = false;
  std::atomic<bool> signedIn_{false};
  std::atomic<size_t> queued_{0};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  bool retryPending_ = false;
  std::thread worker_;
};

}  // namespace hm
