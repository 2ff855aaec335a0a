// The games service on our score server from a browser page: the same runs, queue and answers as the
// desktop's provider (ScoresClient), carried by the browser's fetch instead of a thread. Everything runs on
// the page's one thread: answers arrive from the browser's event loop, and every `done` goes through
// ServiceCalls. The token and the queue sit in the data folder, which the page keeps in IndexedDB; the
// token is never written to the log.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/online/ScoresClient.h"

namespace hm {

struct WebScoresConfig {
  std::string server;      ///< "http://127.0.0.1:8470", from the built page's settings
  std::string playerName;  ///< signed in with on first use
  std::string dataDir;
  int retrySeconds = 10;   ///< how long queued runs wait after the server could not be reached
};

class WebGamesClient final : public ScoresClient {
 public:
  explicit WebGamesClient(WebScoresConfig config);
  ~WebGamesClient() override;

  void Activate() override;
  bool IsSignedIn() const override { return !token_.empty(); }
  void SignIn(std::function<void(bool)> done) override;
  /// Sends the run that just ended (recordedRun); `done` is true once the server has accepted it.
  void ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) override;
  void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) override;
  /// Both modes' top ten, written to the log.
  void ShowLeaderboards() override;
  void ShowAchievements() override;

  /// Runs waiting to be sent (those played on a ticket).
  size_t queued() const { return queue_->sendable(); }
  /// Runs the server accepted since the page opened.
  int accepted() const { return accepted_; }
  /// Requests sent and not answered yet.
  size_t inFlight() const { return answers_.size(); }

  /// The page's script hands each answer here (status 0: no answer). Not for game code.
  static void Answered(int id, int status, const char* body);

 private:
  using Answer = std::function<void(int status, const std::string& body)>;
  void Request(const char* method, const std::string& path, bool withToken, const std::string& body, Answer answer);
  /// Calls `then` with whether a token is there, signing in first when none is kept.
  void WithToken(std::function<void(bool)> then);
  /// Sends the queue's first run, and so on down the queue, one request at a time.
  void SendQueued();
  /// The first queued run made under this sign-in, or nullptr.
  const QueuedRun* NextOwnRun() const;
  /// Sends the achievements this sign-in has waiting.
  void SendProgress();
  void RetryLater();
  static void Retry(void* self);
  /// Asks the server for tickets until each mode holds TicketBook::kPerMode (after this player's queued
  /// runs are sent).
  void FetchTickets();
  bool TicketsWanted();

  WebScoresConfig config_;
  std::unique_ptr<RunQueue> queue_;
  std::string token_;
  bool active_ = false;
  bool sending_ = false;
  bool retryPending_ = false;
  bool signingIn_ = false;
  bool tokenBlocked_ = false;
  int fetching_ = 0;  // ticket requests not answered yet
  std::vector<std::function<void(bool)>> waitingForToken_;
  /// Runs sent whose `done` waits for the answer, by run id.
  std::map<std::string, std::function<void(bool)>> reports_;
  std::map<int, Answer> answers_;
  int nextRequest_ = 1;
  int accepted_ = 0;
  static WebGamesClient* instance_;
};

}  // namespace hm
