/*
 * Loads the recording to race and works out its ghost's track, then gives the player's scene the
 * same start if the recording holds one.
 */
#include "apps/desktop/Race.h"

#include "apps/GhostRun.h"
#include "apps/headless/HeadlessRun.h"
#include "platform/Log.h"
#include "platform/services/LocalGames.h"
#include "scene/ServiceScene.h"

namespace hm {

bool Race::Prepare(const std::string& path, bool kept, std::string& why) {
  const bool read = kept ? LocalGames::LoadRecording(path, script, why) : InputScript::Load(path, script, why);
  if (!read) return false;
  MakeGhostTrack(script, track);
  Log::Write("Ghost: racing " + path + " (" + std::to_string(track.poses.size()) + " ticks)");
  return true;
}

void Race::Start(Scene& scene) const {
  if (script.start) StartAsRecorded(scene, *script.start);
}

// Exactly 1 selects the hardcore board; other values fall to the classic one.
std::string Race::BestOf(const LocalGames& games, float mode) {
  return games.BestRecording(mode == 1 ? AppConfig::kHardcoreLeaderboard : AppConfig::kClassicLeaderboard);
}

}  // namespace hm
