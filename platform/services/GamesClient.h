// The games-service client as the game sees it: sign-in, scores per leaderboard, achievement progress and
// the service's own screens. Providers: the local one (scores and achievements kept in the data folder,
// screens drawn in-game) and an online one speaking to our score server.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace hm {

class GamesClient {
 public:
  virtual ~GamesClient() = default;

  /// Initialises the client with its default configuration and makes it the active games platform.
  virtual void Activate() = 0;
  virtual bool IsSignedIn() const = 0;
  /// Every `done` below is called exactly once, on the main thread (through ServiceCalls, never from
  /// inside the call that started it).
  virtual void SignIn(std::function<void(bool)> done) = 0;
  virtual void ReportScore(int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) = 0;
  /// `progress` in percent; 100 unlocks.
  virtual void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) = 0;
  /// The service's own screens (every leaderboard; the achievements).
  virtual void ShowLeaderboards() = 0;
  virtual void ShowAchievements() = 0;

  /// The installed provider; never null (one that refuses sign-in and every report until one is installed).
  static GamesClient& Current();
  /// Installs `client` (not owned; null goes back to the refusing provider).
  static void Install(GamesClient* client);
};

}  // namespace hm
