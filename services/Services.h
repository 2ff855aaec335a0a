// The game's side of the games service: sign-in, a score per finished run to the mode's leaderboard, the
// three achievements, the service's own screens and the store page for rating. It keeps no state of its
// own: whether the player is signed in is asked of the client each time, and every failure is only a log
// line.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace hm {

class Services : public Behaviour<Services> {
 public:
  /// Published on the first frame.
  static Services* instance;

  // The deployment's identifiers (the scene sets them).
  std::string classicLeaderboard;
  std::string hardcoreLeaderboard;
  /// The first entry into the rift.
  std::string riftAchievement;
  /// A score of 100 in classic mode, and in hardcore mode.
  std::string classic100Achievement;
  std::string hardcore100Achievement;
  /// The app's package identifier: names its page in the store.
  std::string packageId;

  void Start() override;
  void OnDestroy() override;

  void ActivateGameServices();
  /// Signs the player in, or, when signed in already, shows the buttons that wait for it.
  void SignIn();
  void OnConnectionResponce(bool authenticated);
  /// The leaderboards when signed in; otherwise a sign-in, and nothing shown.
  void ShowLeaderboard();
  void ReportScore(int64_t score, const std::string& ID);
  void UnlockAchivement(const std::string& achivementID);
  void ShowAchivements();
  void RateApp();

  /// The leaderboard of the mode being played (0 classic, else hardcore).
  const std::string& LeaderboardOf(float mode) const { return mode == 0 ? classicLeaderboard : hardcoreLeaderboard; }
  /// The store's own link to the app's page.
  static std::string StoreAppLink(const std::string& packageId) { return "market://details?id=" + packageId; }
};

}  // namespace hm
