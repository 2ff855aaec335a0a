// A games client for tests that records what the game asks of it and answers as told, through
// ServiceCalls as every provider does. Installed for as long as it lives.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/services/GamesClient.h"
#include "platform/services/ServiceCalls.h"

namespace hm::test {

class RecordingGames final : public GamesClient {
 public:
  /// Answers to the sign-ins to come, in order; once used up, `signInAnswer`.
  std::deque<bool> signInAnswers;
  bool signInAnswer = true;
  bool reportAnswer = true;
  bool signedIn = false;

  int activations = 0, signIns = 0, leaderboardShows = 0, achievementShows = 0;
  std::vector<std::pair<int64_t, std::string>> scores;
  std::vector<std::pair<std::string, double>> progress;
  /// Called at every score report, as it is made (a test's look inside the sequence that reports).
  std::function<void()> onReportScore;

  RecordingGames() { GamesClient::Install(this); }
  ~RecordingGames() override { GamesClient::Install(nullptr); }

  void Activate() override { ++activations; }
  bool IsSignedIn() const override { return signedIn; }
  void SignIn(std::function<void(bool)> done) override {
    ++signIns;
    bool ok = signInAnswer;
    if (!signInAnswers.empty()) {
      ok = signInAnswers.front();
      signInAnswers.pop_front();
    }
    signedIn = signedIn || ok;
    ServiceCalls::Post([done = std::move(done), ok] { done(ok); });
  }
  void ReportScore(int64_t score, std::string_view board, std::function<void(bool)> done) override {
    scores.emplace_back(score, std::string(board));
    if (onReportScore) onReportScore();
    ServiceCalls::Post([done = std::move(done), ok = reportAnswer] { done(ok); });
  }
  void ReportProgress(std::string_view id, double p, std::function<void(bool)> done) override {
    progress.emplace_back(std::string(id), p);
    ServiceCalls::Post([done = std::move(done), ok = reportAnswer] { done(ok); });
  }
  void ShowLeaderboards() override { ++leaderboardShows; }
  void ShowAchievements() override { ++achievementShows; }
};

}  // namespace hm::test
