// The games service's and the share's parts of the scene, and the deployment values they use.
#pragma once

#include "platform/services/LocalGames.h"

namespace hm {

class GameObject;
class Scene;
class Services;
class ShareManager;

namespace AppConfig {
/// The games service's identifiers of the deployment.
inline constexpr const char* kClassicLeaderboard = "hollowmere.classic";
inline constexpr const char* kHardcoreLeaderboard = "hollowmere.hardcore";
inline constexpr const char* kRiftAchievement = "hollowmere.rift";
inline constexpr const char* kClassic100Achievement = "hollowmere.classic100";
inline constexpr const char* kHardcore100Achievement = "hollowmere.hardcore100";
/// The message of the promotional share.
inline constexpr const char* kShareText = "Hop up an endless staircase as a cat in a box: Hollowmere #Hollowmere";
/// The leaderboards and achievements under those identifiers, with the titles a service shows.
GamesCatalogue Catalogue();
}  // namespace AppConfig

/// The games-service facade, with the deployment's identifiers.
Services& BuildServices(Scene& scene);
/// The share manager and its offer, as a child of `canvas` (over what is already there).
ShareManager& BuildShareDialog(Scene& scene, GameObject& canvas);

}  // namespace hm
